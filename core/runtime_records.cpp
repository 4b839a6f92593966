/*
 * Maps each PtzCommandKind to a fixed name spelled as its enumerator.
 */
#include "core/runtime_records.h"

const char* ptzCommandKindName(PtzCommandKind kind) {
    switch (kind) {
        case PtzCommandKind::move: return "move";
        case PtzCommandKind::nudge: return "nudge";
        case PtzCommandKind::stop: return "stop";
        case PtzCommandKind::home: return "home";
        case PtzCommandKind::goto_preset: return "goto_preset";
        case PtzCommandKind::set_preset: return "set_preset";
        case PtzCommandKind::remove_preset: return "remove_preset";
        case PtzCommandKind::zoom_area: return "zoom_area";
        case PtzCommandKind::focus_move: return "focus_move";
        case PtzCommandKind::focus_stop: return "focus_stop";
        case PtzCommandKind::focus_auto: return "focus_auto";
        case PtzCommandKind::iris_step: return "iris_step";
    }
    // The switch has no default label, so only a value outside the twelve listed kinds gets here.
    return "unknown";
}
