/*
 * Finds things in XML text by scanning it as flat bytes. xmlFindStartTag locates a tag by local
 * name and returns its end and raw attributes; xmlAttr searches those attributes, and
 * xmlElementText continues from the tag's end to the matching end tag. Results are views into the
 * caller's text, so that text must outlive them. Values stay escaped until xmlUnescape decodes
 * them into a new string. Both searches step over comments.
 */
#include "core/xml/xml_scanner.h"

#include <cstdint>

#include "foundation/blank_trim.h"
#include "foundation/integer_text.h"

namespace {
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}
std::string_view trim(std::string_view s) { return trimBlanks(s, XML_BLANKS); }

size_t nameRunEnd(std::string_view text, size_t i) {
    while (i < text.size() && isNameChar(text[i])) ++i;
    return i;
}

// At text[i] == '<': if a comment starts here, the index after it (or text end).
std::optional<size_t> skipComment(std::string_view text, size_t i) {
    // An unclosed comment returns the text's end, so a caller stops there and finds no tag inside
    // it.
    if (text.substr(i, 4) != "<!--") return std::nullopt;
    size_t close = text.find("-->", i + 4);
    return close == std::string_view::npos ? text.size() : close + 3;
}

// Reads a possibly prefixed name at i; returns {local name, index after it}.
// A name that reaches the end of the text yields nullopt.
std::optional<std::pair<std::string_view, size_t>> readLocalName(std::string_view text, size_t i) {
    // The colon is not a name character, so the run stops at the prefix. The whole run is
    // compared, so a search for "Foo" never matches "<FooBar>".
    size_t end = nameRunEnd(text, i);
    if (end < text.size() && text[end] == ':') {
        size_t localStart = end + 1;
        end = nameRunEnd(text, localStart);
        if (end >= text.size()) return std::nullopt;
        return std::make_pair(text.substr(localStart, end - localStart), end);
    }
    if (end >= text.size()) return std::nullopt;
    return std::make_pair(text.substr(i, end - i), end);
}

void appendUtf8(std::string& out, uint32_t cp) {
    // Encodes by range. For example 0xE9 takes the two-byte branch: 0xC0|(0xE9>>6) gives 0xC3 and
    // 0x80|(0xE9&0x3F) gives 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Parses the digits of a numeric reference ("_" allowed between digits),
// at most 21 bits. nullopt when it does not parse.
std::optional<uint32_t> parseCodePoint(std::string_view digits, unsigned base) {
    // The 21-bit cap bounds the parse; values from 0x110000 up to this cap still parse and are
    // then rejected by appendReference.
    constexpr uint64_t kLimit = (1u << 21) - 1;
    std::optional<ParsedInteger> v = parseInteger(digits, IntegerRules{base, false, DigitSeparators::Runs, kLimit});
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(v->magnitude);
}

void appendReference(std::string& out, std::string_view body) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    // body is the reference without '&' and ';' and starts with '#'; an 'x' or 'X' after it
    // selects base 16, so "#x41" parses "41" as hex.
    bool hex = body.size() >= 2 && (body[1] == 'x' || body[1] == 'X');
    auto cp = parseCodePoint(body.substr(hex ? 2 : 1), hex ? 16 : 10);
    // NUL, surrogate halves, values above 0x10FFFF and digits that do not parse all append
    // kReplacement, so decoding never fails.
    if (!cp || *cp == 0 || (*cp >= 0xD800 && *cp <= 0xDFFF) || *cp > 0x10FFFF) {
        out += kReplacement;
        return;
    }
    appendUtf8(out, *cp);
}
}  // namespace

StartTag xmlFindStartTag(std::string_view text, size_t from, std::string_view name) {
    StartTag result;
    size_t i = from;
    while (i < text.size()) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) return result;
        if (auto after = skipComment(text, lt)) {
            i = *after;
            continue;
        }
        // A '<' as the last byte cannot start a tag.
        if (lt + 1 >= text.size()) return result;
        char next = text[lt + 1];
        // End tags, processing instructions and other '<!' markup are stepped over by one byte, so
        // the scan goes on through their contents.
        if (next == '!' || next == '/' || next == '?') {
            i = lt + 1;
            continue;
        }
        auto local = readLocalName(text, lt + 1);
        // A name that runs to the text's end means the tag is cut off, so the search gives up
        // instead of skipping it.
        if (!local) return result;
        if (local->first != name) {
            i = lt + 1;
            continue;
        }
        char quote = 0;
        size_t j = local->second;
        // Quotes are tracked so that a '>' inside a value, as in x="1>2", does not end the tag.
        for (; j < text.size(); ++j) {
            char c = text[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (j >= text.size()) return result;
        std::string_view attrs = trim(text.substr(local->second, j - local->second));
        // Example: for <a:Foo x="1"/> attrs is first x="1"/ and then x="1" with self_closing set,
        // and end points after the '>'.
        if (!attrs.empty() && attrs.back() == '/') {
            result.self_closing = true;
            attrs = trim(attrs.substr(0, attrs.size() - 1));
        }
        result.found = true;
        result.end = j + 1;
        result.attributes = attrs;
        return result;
    }
    return result;
}

std::optional<std::string_view> xmlAttr(std::string_view attributes, std::string_view name) {
    // Walks name="value" pairs in order. Anything that breaks that shape, such as a missing '=' or
    // quote or an empty name, ends the search with nullopt. Around '=' only spaces are skipped,
    // not tabs or line breaks.
    size_t i = 0;
    const size_t n = attributes.size();
    while (i < n) {
        while (i < n && isXmlBlank(attributes[i])) ++i;
        if (i >= n) return std::nullopt;
        size_t nameEnd = nameRunEnd(attributes, i);
        bool prefixed = false;
        if (nameEnd < n && attributes[nameEnd] == ':') {
            prefixed = true;
            nameEnd = nameRunEnd(attributes, nameEnd + 1);
        }
        std::string_view attrName = attributes.substr(i, nameEnd - i);
        if (attrName.empty()) return std::nullopt;
        size_t j = nameEnd;
        while (j < n && attributes[j] == ' ') ++j;
        if (j >= n || attributes[j] != '=') return std::nullopt;
        ++j;
        while (j < n && attributes[j] == ' ') ++j;
        if (j >= n || (attributes[j] != '"' && attributes[j] != '\'')) return std::nullopt;
        char quote = attributes[j];
        size_t close = attributes.find(quote, j + 1);
        if (close == std::string_view::npos) return std::nullopt;
        // Only an unprefixed name can match, so xmlns:x never answers a lookup of "x".
        if (!prefixed && attrName == name) return attributes.substr(j + 1, close - j - 1);
        i = close + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> xmlElementText(std::string_view text, size_t from, bool self_closing,
                                               std::string_view name) {
    // A self-closing element has no content, which is reported as empty text rather than nullopt.
    if (self_closing) return std::string_view{};
    if (from > text.size()) return std::nullopt;
    size_t i = from;
    while (i < text.size()) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) return std::nullopt;
        if (auto after = skipComment(text, lt)) {
            i = *after;
            continue;
        }
        if (lt + 1 < text.size() && text[lt + 1] == '/') {
            auto local = readLocalName(text, lt + 2);
            // The first end tag with the same local name ends the element, so nesting cuts the
            // text short: after the first tag of <a><a>x</a></a> the result is "<a>x". The text is
            // still escaped.
            if (local && local->first == name) return trim(text.substr(from, lt - from));
        }
        i = lt + 1;
    }
    return std::nullopt;
}

std::string xmlUnescape(std::string_view text) {
    // Text without '&' is returned as a plain copy.
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // The next ';' is looked up once and reused by every '&' before it, so
    // each byte is looked at a bounded number of times.
    size_t semi = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        // Once no ';' is left, semi stays npos and every later '&' is copied unchanged.
        if (semi != std::string_view::npos && semi <= i) semi = text.find(';', i + 1);
        if (semi == std::string_view::npos) {
            out += '&';
            ++i;
            continue;
        }
        // For "&#233;" body is "#233", which appendReference writes as 0xC3 0xA9. An unknown name
        // such as "&nbsp;" is copied verbatim, ';' included.
        std::string_view body = text.substr(i + 1, semi - i - 1);
        if (body == "amp") out += '&';
        else if (body == "lt") out += '<';
        else if (body == "gt") out += '>';
        else if (body == "quot") out += '"';
        else if (body == "apos") out += '\'';
        else if (body.size() >= 2 && body[0] == '#') appendReference(out, body);
        else out.append(text.substr(i, semi - i + 1));
        i = semi + 1;
    }
    return out;
}
