/*
 * Checks a whole document in one forward pass. The encoding is validated first; then a cursor
 * walks markup and text, and a stack of open element names pairs start tags with end tags. Each
 * step either advances the cursor or records a fault, and only the first fault is kept, so the
 * loop always ends and reports the first damage it noticed. The stored names are views into the
 * checked text. textPositionOf turns a fault's offset into a line and column.
 */
#include "core/xml/xml_wellformed.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/blank_trim.h"
#include "foundation/utf8_sequence.h"

namespace {
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes of multi-byte UTF-8 characters count as name characters: the text's
// encoding was checked before, and XML allows most of them in names.
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80; }
// ':' counts as a name character here, so prefixed names such as a:x are compared whole, prefix
// included.
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '-' || c == '.'; }

bool isXmlChar(uint32_t cp) {
    // Allows tab, LF and CR but no other byte below 0x20, and excludes surrogates, 0xFFFE and
    // 0xFFFF.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Length of the UTF-8 character at s[i] that is allowed in XML, or 0.
std::size_t utf8CharLength(std::string_view s, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) return isXmlChar(lead) ? 1 : 0;
    uint32_t cp = 0;
    // A length of 0 from utf8MultiByteLength is treated as a byte that does not decode.
    const std::size_t n = utf8MultiByteLength(s, i, &cp);
    return n != 0 && isXmlChar(cp) ? n : 0;
}

class Checker {
public:
    explicit Checker(std::string_view text) : t_(text) {}

    std::optional<XmlFault> run() {
        if (t_.substr(0, 2) == "\xFF\xFE" || t_.substr(0, 2) == "\xFE\xFF")
            return XmlFault{0, "a UTF-16 byte order mark (the file is not UTF-8)"};
        // A UTF-8 byte order mark is skipped, so every later check, the encoding pass included,
        // starts after it.
        if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
        // The encoding is checked before any markup, so the markup rules may treat every byte from
        // 0x80 up as part of a valid character.
        if (auto bad = checkEncoding()) return bad;
        // A declaration is recognized only at the start and only when "<?xml" is followed by a
        // blank or '?', so "<?xml-stylesheet" is left to the processing-instruction rule.
        if (t_.substr(i_, 5) == "<?xml" && i_ + 5 < t_.size() && (isXmlBlank(t_[i_ + 5]) || t_[i_ + 5] == '?')) {
            if (!skipPast("?>")) return fault("an unclosed XML declaration");
        }
        while (i_ < t_.size()) {
            if (fault_) return fault_;
            if (t_[i_] == '<') markup();
            else text();
        }
        if (fault_) return fault_;
        // Checked only after any recorded fault, so the first fault is still the one reported.
        if (!open_.empty()) return XmlFault{t_.size(), "the text ends inside an element (truncated)"};
        if (!rootSeen_) return XmlFault{t_.size(), "no root element"};
        return std::nullopt;
    }

private:
    std::optional<XmlFault> checkEncoding() const {
        for (std::size_t k = i_; k < t_.size();) {
            std::size_t n = utf8CharLength(t_, k);
            if (n == 0) return XmlFault{k, "a byte that is not allowed here or is not UTF-8"};
            k += n;
        }
        return std::nullopt;
    }

    std::optional<XmlFault> fault(const char* what) { return XmlFault{i_, what}; }
    // Whatever was being read, running out of text means the end is missing.
    void fail(const char* what) {
        // Any fault noticed at the text's end is reported as truncation, whatever was being read.
        if (i_ >= t_.size()) what = "the text ends inside a tag (truncated)";
        // Later faults never replace the first one.
        if (!fault_) fault_ = XmlFault{i_, what};
    }
    bool failed(const char* what) {
        fail(what);
        return false;
    }
    bool at(std::string_view s) const { return t_.substr(i_, s.size()) == s; }
    bool skipPast(std::string_view end) {
        // On failure the cursor stays put, so an unclosed comment or instruction is reported at
        // its opening '<'.
        std::size_t k = t_.find(end, i_);
        if (k == std::string_view::npos) return false;
        i_ = k + end.size();
        return true;
    }
    void skipBlanks() {
        while (i_ < t_.size() && isXmlBlank(t_[i_])) ++i_;
    }
    std::string_view name() {
        const std::size_t from = i_;
        if (i_ >= t_.size() || !isNameStart(t_[i_])) return {};
        while (i_ < t_.size() && isNameChar(t_[i_])) ++i_;
        return t_.substr(from, i_ - from);
    }

    void markup() {
        if (at("<!--")) {
            if (!skipPast("-->")) fail("an unclosed comment");
        } else if (at("<?")) {
            if (!skipPast("?>")) fail("an unclosed processing instruction");
        } else if (at("<![CDATA[")) {
            if (open_.empty()) fail("a CDATA section outside the root element");
            else if (!skipPast("]]>")) fail("an unclosed CDATA section");
        } else if (at("<!DOCTYPE")) {
            doctype();
        } else if (at("</")) {
            endTag();
        } else {
            startTag();
        }
    }

    void doctype() {
        if (rootSeen_) return fail("a document type declaration after the root element");
        // An internal subset can hold a '>' of its own: for <!DOCTYPE a [<!ENTITY x "y">]> the
        // first '>' lies inside the brackets, so the search restarts after ']'. The subset itself
        // is not read.
        std::size_t gt = t_.find('>', i_), bracket = t_.find('[', i_);
        if (bracket != std::string_view::npos && bracket < gt) {
            std::size_t close = t_.find("]", bracket);
            // With no ']', gt becomes npos, which is reported as an unclosed declaration.
            gt = close == std::string_view::npos ? close : t_.find('>', close);
        }
        if (gt == std::string_view::npos) return fail("an unclosed document type declaration");
        i_ = gt + 1;
    }

    // Faults about a whole tag are reported at its '<'.
    void failAt(std::size_t at, const char* what) {
        i_ = at;
        fail(what);
    }

    void endTag() {
        const std::size_t start = i_;
        i_ += 2;
        std::string_view n = name();
        if (n.empty()) return failAt(start, "an end tag without a name");
        skipBlanks();
        if (i_ >= t_.size() || t_[i_] != '>') return fail("an end tag that is not closed by '>'");
        if (open_.empty()) return failAt(start, "an end tag without a start tag");
        // Names are compared as written, prefix included, so <a:x></x> does not match.
        if (open_.back() != n) return failAt(start, "an end tag that does not match the open element");
        open_.pop_back();
        ++i_;
    }

    void startTag() {
        const std::size_t start = i_++;
        std::string_view n = name();
        if (n.empty()) return failAt(start, "a '<' that starts no tag");
        // No open element after a root was seen means this tag would be a second root.
        if (open_.empty() && rootSeen_) return failAt(start, "a second root element");
        // seen_ holds one tag's attribute names; its views point into t_.
        seen_.clear();
        for (;;) {
            const std::size_t before = i_;
            skipBlanks();
            if (i_ >= t_.size()) return fail("a start tag that is not closed");
            if (t_[i_] == '>' || at("/>")) break;
            // With no blank skipped, this attribute would run straight into the name or value
            // before it, as in a="1"b="2" or <a"x.
            if (i_ == before) return fail("attributes not separated by a blank (a missing quote?)");
            if (!attribute()) return;
        }
        rootSeen_ = true;
        if (t_[i_] == '>') {
            // Only '>' opens an element; "/>" leaves the stack unchanged, though it still counts
            // as the root.
            open_.push_back(n);
            ++i_;
        } else {
            i_ += 2;
        }
    }

    bool attribute() {
        const std::size_t start = i_;
        std::string_view n = name();
        if (n.empty()) return failed("an attribute without a name");
        // Duplicates are compared byte for byte, prefix included, and reported at the attribute's
        // first byte.
        if (!seen_.insert(n).second) {
            failAt(start, "an attribute given twice");
            return false;
        }
        skipBlanks();
        if (i_ >= t_.size() || t_[i_] != '=') return failed("an attribute without '='");
        ++i_;
        skipBlanks();
        if (i_ >= t_.size() || (t_[i_] != '"' && t_[i_] != '\'')) return failed("an attribute value without quotes");
        const char quote = t_[i_++];
        while (i_ < t_.size() && t_[i_] != quote) {
            // Refusing '<' also catches a value whose closing quote is missing before the next
            // tag.
            if (t_[i_] == '<') return failed("a '<' inside an attribute value (a missing quote?)");
            if (t_[i_] == '&') {
                if (!reference()) return false;
            } else {
                ++i_;
            }
        }
        if (i_ >= t_.size()) return failed("an attribute value without its closing quote");
        ++i_;
        return true;
    }

    void text() {
        // npos from find becomes the text's end through min.
        const std::size_t end = std::min(t_.find('<', i_), t_.size());
        while (i_ < end) {
            const char c = t_[i_];
            // Non-blank text with no element open is refused both before and after the root.
            if (open_.empty() && !isXmlBlank(c)) return fail("text outside the root element");
            if (c == '&') {
                if (!reference()) return;
            } else if (c == ']' && at("]]>")) {
                return fail("']]>' in text");
            } else {
                ++i_;
            }
        }
    }

    // At '&': one entity or character reference.
    bool reference() {
        const std::size_t amp = i_++;
        if (i_ < t_.size() && t_[i_] == '#') {
            ++i_;
            // Only a lowercase 'x' marks hex; "&#X41;" then finds no decimal digit and is refused.
            const bool hex = i_ < t_.size() && t_[i_] == 'x';
            if (hex) ++i_;
            uint32_t cp = 0;
            std::size_t digits = 0;
            while (i_ < t_.size() && (hex ? isHexDigit(t_[i_]) : isDigit(t_[i_]))) {
                const char c = t_[i_++];
                const uint32_t d = isDigit(c) ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
                // Accumulation stops once cp exceeds 0x10FFFF, so it cannot wrap and stays out of
                // range. For "&#x110000;", 0x11000 times 16 gives 0x110000, which isXmlChar
                // rejects.
                if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + d;
                ++digits;
            }
            if (digits == 0 || i_ >= t_.size() || t_[i_] != ';' || !isXmlChar(cp)) {
                // The cursor returns to '&' so the fault points at the start of the reference.
                i_ = amp;
                return failed("a broken character reference");
            }
            ++i_;
            return true;
        }
        // With no DTD read, only the five predefined entities exist; a name such as "nbsp" is read
        // and then refused.
        std::string_view n = name();
        if (i_ >= t_.size() || t_[i_] != ';' ||
            !(n == "amp" || n == "lt" || n == "gt" || n == "quot" || n == "apos")) {
            i_ = amp;
            return failed("an '&' that starts no known entity");
        }
        ++i_;
        return true;
    }

    std::string_view t_;
    std::size_t i_ = 0;
    std::vector<std::string_view> open_;          // names of the open elements, outermost first
    std::unordered_set<std::string_view> seen_;  // attribute names of the current start tag
    bool rootSeen_ = false;
    // Set by fail(); once set, run() leaves its loop on the next pass.
    std::optional<XmlFault> fault_;
};
}  // namespace

std::optional<XmlFault> xmlCheckWellFormed(std::string_view text) { return Checker(text).run(); }

TextPosition textPositionOf(std::string_view text, std::size_t offset) {
    TextPosition p;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t k = 0; k < end; ++k) {
        if (text[k] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}
