#pragma once
// The commented configuration file written when none exists.
#include <string_view>

std::string_view defaultConfigText();
