#pragma once
// Escaping text for XML: used for SOAP request bodies and the configuration file.

#include <string>
#include <string_view>

// Appends text with & < > " ' written as entities; every other byte is copied unchanged.
void appendXmlEscaped(std::string& out, std::string_view text);

// The same as a new string.
std::string xmlEscape(std::string_view text);
