#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/method_channel.h"

// Typed reads of channel reply values. Each throws ValueTypeError when the value is
// missing or of another type, so a reply of the wrong shape fails the operation.

void requireMap(const ChannelValue &value, const std::string &what);
int64_t requireIntValue(const ChannelValue &value, const std::string &what);

int64_t requireInt(const ChannelValue &map, const std::string &key);
// Any number, its fraction cut off (an integer sent as a double, e.g. 1.0E9).
int64_t requireNumberTruncated(const ChannelValue &map, const std::string &key);
std::string requireString(const ChannelValue &map, const std::string &key);
bool requireBool(const ChannelValue &map, const std::string &key);

// Absent or null give nothing; any other type than the wanted one throws.
std::optional<int64_t> optionalInt(const ChannelValue &map, const std::string &key);
std::optional<bool> optionalBool(const ChannelValue &map, const std::string &key);
