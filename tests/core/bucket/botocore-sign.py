#!/usr/bin/python3
"""Signs requests with botocore's own S3 signer, for the signer test to compare against.

Reads a JSON array of requests on stdin, each
    {"method", "scheme", "host", "path" (raw), "query": [[name, value], ...] (raw),
     "headers": [[name, value], ...], "body", "region", "time" (seconds since the epoch),
     "accessKey", "secret", "token"}
and writes one line per request: the canonical request, the Authorization, X-Amz-Date,
X-Amz-Content-SHA256 and X-Amz-Security-Token headers, each hex-encoded UTF-8, separated by
spaces ("-" for a header botocore did not set).

The path is encoded with botocore's percent_encode(safe="/~"), as its serializer encodes an
S3 key; the query goes in as parameters, which the signer encodes and sorts itself.
"""

import datetime
import json
import sys
from unittest import mock

import botocore.auth
import botocore.credentials
from botocore.awsrequest import AWSRequest
from botocore.utils import percent_encode


class RecordingSigner(botocore.auth.S3SigV4Auth):
    def canonical_request(self, request):
        self.recorded = super().canonical_request(request)
        return self.recorded


def hexed(text):
    return "-" if text is None else text.encode("utf-8").hex()


def sign(case):
    url = "%s://%s%s" % (case["scheme"], case["host"], percent_encode(case["path"], safe="/~"))
    request = AWSRequest(method=case["method"], url=url, headers=dict(case["headers"]),
                         data=case["body"].encode("utf-8"),
                         params=[tuple(pair) for pair in case["query"]])
    credentials = botocore.credentials.Credentials(case["accessKey"], case["secret"],
                                                   case["token"] or None)
    signer = RecordingSigner(credentials, "s3", case["region"])
    moment = datetime.datetime.utcfromtimestamp(case["time"])
    with mock.patch.object(botocore.auth, "datetime") as clock:
        clock.datetime.utcnow.return_value = moment
        signer.add_auth(request)
    headers = request.headers
    return " ".join([hexed(signer.recorded), hexed(headers.get("Authorization")),
                     hexed(headers.get("X-Amz-Date")), hexed(headers.get("X-Amz-Content-SHA256")),
                     hexed(headers.get("X-Amz-Security-Token"))])


def main():
    for case in json.load(sys.stdin):
        print(sign(case))
    return 0


if __name__ == "__main__":
    sys.exit(main())
