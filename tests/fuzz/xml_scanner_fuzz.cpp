// Any bytes through every scanner function: never a crash, never a range
// outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/xml/xml_scanner.h"
#include "core/xml/xml_wellformed.h"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}

// An empty view passes wherever its pointer points; any other view must lie wholly within whole.
bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view name : {"Camera", "Layout", "Cell", "Profiles", "Name", ""}) {
        size_t pos = 0;
        // At most 64 tags per name keep the run time bounded on inputs with many tags.
        for (int steps = 0; steps < 64; ++steps) {
            StartTag tag = xmlFindStartTag(text, pos, name);
            if (!tag.found) break;
            // Requiring the end to lie past pos also guarantees that the loop advances when pos
            // moves to tag.end.
            require(tag.end > pos && tag.end <= text.size());
            require(inside(tag.attributes, text));
            for (std::string_view attr : {"id", "name", "token", "x"}) {
                if (auto value = xmlAttr(tag.attributes, attr)) {
                    // Values must lie inside the attribute span, not merely inside the text.
                    // Unescaping them is run only to see that it does not crash.
                    require(inside(*value, tag.attributes));
                    (void)xmlUnescape(*value);
                }
            }
            if (auto body = xmlElementText(text, tag.end, tag.self_closing, name)) require(inside(*body, text));
            pos = tag.end;
        }
    }
    (void)xmlElementText(text, size + 1, false, "Layout");
    (void)xmlUnescape(text);
    // A reported fault may sit at text.size() but never beyond it.
    if (auto fault = xmlCheckWellFormed(text)) require(fault->offset <= text.size());
    return 0;
}
