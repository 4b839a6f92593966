/*
 * Text helpers for request bodies. Non-finite numbers are written as 0, timeouts as
 * "PT<s>[.mmm]S", and JSON strings escaped. Unsigned decimal text is parsed into 32 bits. SOAP
 * text has disallowed control bytes removed and is optionally XML-escaped.
 */
#include "core/control/control_text.h"

#include <cmath>
#include <cstdio>

#include "core/xml/xml_escape.h"
#include "foundation/integer_text.h"
#include "platform/float_text.h"

std::string plainNumber(float value) { return std::isfinite(value) ? formatFloatPlain(value) : "0"; }

std::string fixedDecimals(double value, int decimals) {
    return formatFloatDecimals(std::isfinite(value) ? value : 0, decimals);
}

std::string timeoutElement(uint32_t ms) {
    // 1500 ms gives "PT1.500S"; 2000 ms gives "PT2S", with no fraction.
    uint32_t s = ms / 1000, f = ms % 1000;
    std::string out = "<tptz:Timeout>PT" + std::to_string(s);
    if (f != 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03u", f);
        out += frac;
    }
    out += "S</tptz:Timeout>";
    return out;
}

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<uint32_t> parseNumberRule(std::string_view text) {
    constexpr IntegerRules rules{10, true, DigitSeparators::Runs, UINT32_MAX};
    std::optional<uint64_t> v = parseUnsignedInteger(text, rules);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

std::string soapText(std::string_view text, bool escape) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        const bool line_byte = u == '\t' || u == '\n' || u == '\r';
        // Dropped in both modes; tab, LF and CR are the only control bytes kept.
        if (u < 0x20 && !line_byte) continue;  // not allowed anywhere in XML 1.0
        if (!escape) {
            out += text[i];
        } else if (line_byte) {
            // Written as character references ("\n" becomes "&#10;") so an XML parser keeps them
            // instead of normalizing them as whitespace or line ends.
            out += "&#" + std::to_string(u) + ";";
        } else {
            appendXmlEscaped(out, text.substr(i, 1));
        }
    }
    return out;
}
