// Any bytes as a configuration file: the reader never crashes, keeps the
// limits, and what the writer makes of the result reads back to the same text
// (and is well-formed when the input was).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config/config_reader.h"
#include "core/config/config_writer.h"
#include "core/xml/xml_wellformed.h"

namespace {
void require(bool condition) {
    if (!condition) std::abort();
}

void checkLimits(const ConfigDocument& doc) {
    require(doc.cameras.size() <= CONFIG_MAX_CAMERAS);
    require(doc.folders.size() <= CONFIG_MAX_FOLDERS);
    require(doc.layouts.size() <= CONFIG_MAX_LAYOUTS);
    for (const ConfigLayout& l : doc.layouts) {
        require(l.rows >= 1 && l.cols >= 1 && uint64_t{l.rows} * l.cols <= CONFIG_MAX_GRID_SQUARES);
        require(l.cells.size() <= CONFIG_MAX_GRID_SQUARES);
        for (const ConfigCell& c : l.cells)
            require(c.w >= 1 && c.h >= 1 && uint64_t{c.x} + c.w <= l.cols && uint64_t{c.y} + c.h <= l.rows);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<ConfigDocument> doc = parseConfig(text);
    require(doc.ok());
    checkLimits(*doc);
    std::string written = configText(*doc);
    // A whole file's values are whole characters, so what the writer makes of them is whole too.
    if (!xmlCheckWellFormed(text)) require(!xmlCheckWellFormed(written));
    Result<ConfigDocument> again = parseConfig(written);
    require(again.ok());
    require(configText(*again) == written);
    return 0;
}
