#pragma once

#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "cli/StopSignals.h"

namespace brevlane {

// A run over the bucket the command names ("s3://BUCKET[/PREFIX]"): access resolved from the
// environment and the AWS files as aws-cli does, the keys below the prefix listed once, then
// the same engine as for a folder, writing each changed page with one PUT. Access, listing or
// ignore files that fail end it before anything is written, with exit 2 and a sentence naming
// the bucket and the endpoint (never a secret).
ExitCode runOnBucket(CommandContext& command, StopSignals& stopSignals);

} // namespace brevlane
