#pragma once

#include "core/user_error.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace vexila {

// A YouTube video that cannot be subtitled, told in a finished Vietnamese sentence that is
// shown as it stands (live broadcast, length, no usable audio, space, short download, no speech).
class YoutubeAudioException : public UserError {
 public:
  using UserError::UserError;
};

// A request to YouTube that timed out or failed on the network; what() holds the details.
class YoutubeNetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stream client was closed while a request or a stream was pending.
class YoutubeClientClosed : public std::runtime_error {
 public:
  YoutubeClientClosed() : std::runtime_error("the YouTube client was closed") {}
};

// The sentence a failed subtitle run shows: a UserError's own (YoutubeAudioException among them), one about the
// network for time-outs and network failures, and a general one for anything else.
QString youtubeFailureText(const std::exception_ptr &failure);

}  // namespace vexila
