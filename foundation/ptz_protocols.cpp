/*
 * Looks up the protocol table by stored value or by word with a linear scan; unknown values fall
 * back to the automatic first row.
 */
#include "foundation/ptz_protocols.h"

#include "foundation/ascii_case.h"

const PtzProtocolRow* ptzProtocolRow(int32_t value) {
    for (const PtzProtocolRow& row : PTZ_PROTOCOL_ROWS)
        if (row.value == value) return &row;
    return nullptr;
}

const PtzProtocolRow* ptzProtocolNamed(std::string_view word, bool ignoreCase) {
    for (const PtzProtocolRow& row : PTZ_PROTOCOL_ROWS)
        if (ignoreCase ? equalsIgnoreCase(word, row.word) : word == row.word) return &row;
    return nullptr;
}

uint8_t knownPtzProtocol(int32_t value) {
    const PtzProtocolRow* row = ptzProtocolRow(value);
    return static_cast<uint8_t>(row ? row->value : PTZ_PROTOCOL_AUTO);
}

int ptzProtocolIndex(int32_t value) {
    const PtzProtocolRow* row = ptzProtocolRow(value);
    // The pointer difference from the table's start is the row's position, which is the dialog's
    // choice index.
    return row ? static_cast<int>(row - PTZ_PROTOCOL_ROWS) : 0;
}
