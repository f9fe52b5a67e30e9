/*
 * Looks up the caption, enabled flags and colours for a panel look, keeping no state; Initial
 * leaves the switch and gets the style of the last return.
 */
#include "core/repeat/TimerPanel.h"

namespace brevlane {

PanelStyle panelStyle(PanelLook look) {
    switch (look) {
    case PanelLook::Counting:
        return {"Stop", false, false, PanelColour::InactiveBorder, PanelColour::WindowBackground};
    case PanelLook::Stopped:
        return {"Start", true, true, PanelColour::WindowBackground, PanelColour::InactiveBorder};
    case PanelLook::Initial:
        break;
    }
    return {"Start", true, true, PanelColour::WindowBackground, PanelColour::WindowBackground};
}

} // namespace brevlane
