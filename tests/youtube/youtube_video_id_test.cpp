#include "youtube/youtube_video_id.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

struct LinkCase {
  const char *text;
  const char *id;  // nullptr: no id
};

class YoutubeVideoIdTest : public testing::TestWithParam<LinkCase> {};

TEST_P(YoutubeVideoIdTest, FindsTheIdOfTheFirstVideoLink) {
  const std::optional<QString> id = youtubeVideoId(QString::fromUtf8(GetParam().text));
  if (GetParam().id) {
    EXPECT_EQ(id, QString(GetParam().id)) << GetParam().text;
  } else {
    EXPECT_EQ(id, std::nullopt) << GetParam().text << " gave " << id->toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, YoutubeVideoIdTest,
    testing::Values(
        // The shapes of a video link on every accepted host.
        LinkCase{"https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        LinkCase{"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        LinkCase{"http://youtube.com/watch?feature=share&v=a_b-c1D2e3F", "a_b-c1D2e3F"},
        LinkCase{"https://m.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", "dQw4w9WgXcQ"},
        LinkCase{"https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=RDAMVM", "dQw4w9WgXcQ"},
        LinkCase{"https://www.youtube.com/shorts/abcdefghijk", "abcdefghijk"},
        LinkCase{"https://www.youtube.com/live/abcdefghijk?si=xyz", "abcdefghijk"},
        LinkCase{"https://www.youtube.com/embed/abcdefghijk", "abcdefghijk"},
        // Shared text with words around the link.
        LinkCase{"Xem video này nhé!\nBài hát hay nhất https://youtu.be/dQw4w9WgXcQ cảm ơn", "dQw4w9WgXcQ"},
        LinkCase{"<https://youtu.be/dQw4w9WgXcQ>", "dQw4w9WgXcQ"},
        // A short link with a time or a tracking parameter.
        LinkCase{"https://youtu.be/dQw4w9WgXcQ?t=30", "dQw4w9WgXcQ"},
        LinkCase{"https://youtu.be/dQw4w9WgXcQ?si=AbCdEfGh123", "dQw4w9WgXcQ"},
        // Ids of the wrong length or with other characters.
        LinkCase{"https://www.youtube.com/watch?v=dQw4w9WgXc", nullptr},
        LinkCase{"https://www.youtube.com/watch?v=dQw4w9WgXcQQ", nullptr},
        LinkCase{"https://youtu.be/dQw4w9WgXc!", nullptr}, LinkCase{"https://youtu.be/dQw4w9WgXcQ.", nullptr},
        LinkCase{"https://www.youtube.com/watch?v=", nullptr},
        // A percent-encoded id is read decoded; an encoded slash stays inside its segment.
        LinkCase{"https://youtu.be/dQw4w9WgX%63Q", "dQw4w9WgXcQ"}, LinkCase{"https://youtu.be/dQw4w%2F9WgXcQ", nullptr},
        // A trailing slash adds an empty segment.
        LinkCase{"https://www.youtube.com/shorts/abcdefghijk/", nullptr},
        LinkCase{"https://www.youtube.com/live/abcdefghijk/", nullptr},
        LinkCase{"https://youtu.be/dQw4w9WgXcQ/", nullptr},
        LinkCase{"https://www.youtube.com/watch/?v=dQw4w9WgXcQ", nullptr},
        // Channels, playlists, searches and other pages.
        LinkCase{"https://www.youtube.com/@someone", nullptr},
        LinkCase{"https://www.youtube.com/channel/UCabcdefghijk", nullptr},
        LinkCase{"https://www.youtube.com/playlist?list=PLabcdefghijk", nullptr},
        LinkCase{"https://www.youtube.com/results?search_query=abcdefghijk", nullptr},
        LinkCase{"https://www.youtube.com/shorts/abcdefghijk/extra", nullptr},
        LinkCase{"https://www.youtube.com/v/abcdefghijk", nullptr},
        // Upper-case scheme and host.
        LinkCase{"HTTPS://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        LinkCase{"Https://YouTu.Be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        // Other hosts, look-alikes, user information, ports and other schemes.
        LinkCase{"https://vimeo.com/dQw4w9WgXcQ", nullptr},
        LinkCase{"https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ", nullptr},
        LinkCase{"https://gaming.youtube.com/watch?v=dQw4w9WgXcQ", nullptr},
        LinkCase{"https://user@youtu.be/dQw4w9WgXcQ", nullptr}, LinkCase{"https://youtu.be:8443/dQw4w9WgXcQ", nullptr},
        LinkCase{"ftp://youtu.be/dQw4w9WgXcQ", nullptr}, LinkCase{"youtu.be/dQw4w9WgXcQ", nullptr},
        LinkCase{"", nullptr},
        // Two links: the first one that gives an id wins.
        LinkCase{"https://example.com/watch?v=aaaaaaaaaaa then https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        LinkCase{"https://youtu.be/short https://youtu.be/bbbbbbbbbbb", "bbbbbbbbbbb"},
        LinkCase{"https://youtu.be/aaaaaaaaaaa https://youtu.be/bbbbbbbbbbb", "aaaaaaaaaaa"}));

TEST(YoutubeWatchLink, IsTheCanonicalLinkOfTheId) {
  EXPECT_EQ(youtubeWatchLink("-dQw4w9WgXc"), "https://www.youtube.com/watch?v=-dQw4w9WgXc");
  EXPECT_EQ(youtubeVideoId(youtubeWatchLink("-dQw4w9WgXc")), QString("-dQw4w9WgXc"));
}

}  // namespace
