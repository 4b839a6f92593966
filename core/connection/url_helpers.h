#pragma once
// Small helpers for the addresses cameras hand us.

#include <string>
#include <string_view>

// Appends text to a URL being built: ASCII letters, digits and - . _ ~ ! $ & '
// ( ) * + , ; = are copied, every other byte becomes "%" + two upper-case hex digits.
void percentEncodeUserinfo(std::string& out, std::string_view text);

// The address with any user information ("user:password@") of its authority
// removed; used wherever an address reaches a log line or a status text.
std::string urlWithoutUserinfo(std::string_view url);
