/*
 * Names each CoreError from the shared list; a value outside it reads "Unexpected".
 */
#include "foundation/core_error.h"

const char* coreErrorName(CoreError e) {
    switch (e) {
#define HV_NAME_ENTRY(name) \
    case CoreError::name:   \
        return #name;
        HV_CORE_ERRORS(HV_NAME_ENTRY)
#undef HV_NAME_ENTRY
    }
    return "Unexpected";
}
