#pragma once
// A small XML scanner (no tree, no validation): find a start tag by local name,
// read one attribute, take an element's text, decode entities. Used for the
// configuration file and every ONVIF answer. Searches allocate nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct StartTag {
    bool found = false;
    std::size_t end = 0;              // index just after the closing '>'
    std::string_view attributes;      // between the name and '>', trimmed, without a final '/'
    bool self_closing = false;
};

// A qualified name or value without its prefix ("ter:NotAuthorized" -> "NotAuthorized").
inline std::string_view xmlLocalName(std::string_view qualified) {
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The first start tag at or after `from` whose local name (prefix ignored) equals `name`.
StartTag xmlFindStartTag(std::string_view text, std::size_t from, std::string_view name);
// The raw (still escaped) value of attribute `name`. Prefixed attributes (such
// as namespace declarations) are skipped and never match an unprefixed name.
std::optional<std::string_view> xmlAttr(std::string_view attributes, std::string_view name);
// The element's text from `from` (a start tag's end) to its end tag, trimmed.
std::optional<std::string_view> xmlElementText(std::string_view text, std::size_t from, bool self_closing,
                                               std::string_view name);
// Entities decoded (&amp; &lt; &gt; &quot; &apos; and numeric references).
std::string xmlUnescape(std::string_view text);
