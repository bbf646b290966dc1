/*
 * Exercises the decoding path at three levels: the input queue on its own, the whole decoder fed
 * with encoded test pictures, and the log limiter and frame converter by themselves. Each test
 * picture carries a number that can be read back from the decoded image, so a test can tell which
 * pictures came through and in what order. Decoder tests feed packets, wait until a chosen number
 * is the latest one shown, and only then look at the list of shown pictures or at the captured
 * log.
 */
#include "media/frame_converter.h"
#include "media/repeated_log.h"
#include "media/video_decoder.h"
#include "support/media/test_video.h"
#include "support/support.h"

#include <gmock/gmock.h>

namespace {

constexpr quint32 kPlain = 0;
constexpr quint32 kKey = QueuedH264Packet::kKeyFrame;
constexpr quint32 kConfig = QueuedH264Packet::kCodecConfig;
constexpr QSize kSmall(240, 320);

class InputQueue : public testing::Test {
protected:
    /// One packet for each letter: a digit or capital is a key frame, '#' is configuration.
    void push(std::string_view names)
    {
        for (const char name : names)
            queue.push(screenPacket({&name, 1}, name == '#'     ? kConfig
                                                : islower(name) ? kPlain
                                                                : kKey),
                       kScreenDataOffset);
    }

    // Empties the queue in order; a packet's name is the last byte of its data, because push()
    // makes the name the whole payload.
    std::string drain()
    {
        std::string names;
        while (const auto packet = queue.take())
            names += char(packet->data->back());
        return names;
    }

    int passes = 0;
    // The callback answers true each time, as the count is raised before it is compared, so passes
    // tells how often the queue called back.
    H264InputQueue queue{[this] { return ++passes > 0; }};
};

class Decoder : public testing::Test {
protected:
    Decoder()
    {
        // The frame arrives as a raw pointer that this slot owns: the temporary FramePtr frees it
        // once the image is made. With the decoder as context, the slot runs on the decoder's own
        // thread, so shown needs no lock.
        QObject::connect(
            &decoder, &VideoDecoder::sigDecodedVideoFrameReady, &decoder,
            [this](AVFrame* frame) { shown.append(pictureNumber(avFrameToImage(FramePtr(frame).get()))); });
    }

    void feed(const QSharedPointer<bytes>& packet) { decoder.onH264FrameReady(packet, kScreenDataOffset); }
    bool shows(int number)
    {
        // Looks at the last picture only; earlier ones may be missing, so tests that care check
        // the list as well.
        return waitUntil([&] { return shown.endsWith(number); });
    }

    VideoDecoder decoder;
    ScreenEncoder encoder{kSmall};
    QList<int> shown;
};

} // namespace

TEST_F(InputQueue, DropsWhatTheStreamMissesLeast)
{
    // Each case pushes 17 packets and keeps 16. A plain newcomer costs the oldest plain frame, or
    // itself when only key frames and configuration wait. A key frame or configuration pushes out
    // the oldest frame, even a key frame. Configuration stays, so a key frame that finds nothing
    // else in the queue is lost itself.
    const struct {
        const char* pushed;
        const char* kept;
    } cases[] = {
        {"#Aabcdefghijklmno", "#Abcdefghijklmno"}, {"#ABCDEFGHIJKLMNOa", "#ABCDEFGHIJKLMNO"},
        {"#AabcdefghijklmnB", "#abcdefghijklmnB"}, {"#ABCDEFGHIJKLMNO#", "#BCDEFGHIJKLMNO#"},
        {"################A", "################"},
    };
    for (const auto& [pushed, kept] : cases) {
        push(pushed);
        EXPECT_EQ(drain(), kept);
    }
    // One callback for each filling, not for each packet: draining the queue lets the next push
    // call again.
    EXPECT_EQ(passes, int(std::size(cases)));
}

TEST_F(InputQueue, LogsTheFirstAndEverySixtyFourthDropOfAStream)
{
    const LogCapture log;
    // Makes 130 drops, of which numbers 1, 64 and 128 are logged; after the reset the count starts
    // over, so the single drop of the second push is number 1 again.
    push(std::string(H264InputQueue::kMaxQueuedInputs + 130, 'a'));
    queue.reset();
    push(std::string(H264InputQueue::kMaxQueuedInputs + 1, 'a'));
    using testing::EndsWith;
    std::vector<std::string> lines;
    for (const QString& line : log.lines())
        lines.push_back(line.toStdString());
    EXPECT_THAT(lines,
                testing::ElementsAre(EndsWith(" 1"), EndsWith(" 64"), EndsWith(" 128"), EndsWith(" 1")));
}

TEST_F(InputQueue, IgnoresBadOffsetsAndEverythingOnceClosed)
{
    queue.push(nullptr, 0);
    queue.push(screenPacket("a"), -1);
    // The payload is one byte long, so this offset lies beyond the end of the packet.
    queue.push(screenPacket("a"), kScreenDataOffset + 2);
    queue.close();
    push("A");
    EXPECT_EQ(drain(), "");
    EXPECT_EQ(passes, 0);
}

TEST_F(Decoder, TakesConfigurationInAPacketOfItsOwn)
{
    const QByteArray first = toByteArray(*encoder.encode(testPicture(1, kSmall))).mid(kScreenDataOffset);
    // An H.264 start code followed by the header byte of a key frame slice; what stands before it
    // is the configuration. The assertion below rejects both a missing slice (-1) and a packet
    // that has no configuration in front (0).
    const qsizetype slice = first.indexOf(QByteArray::fromHex("00000165"));
    ASSERT_GT(slice, 0);

    feed(screenPacket(first.left(slice), kConfig));
    feed(screenPacket(first.mid(slice), kKey));
    feed(encoder.encode(testPicture(2, kSmall)));
    ASSERT_TRUE(shows(2));
    EXPECT_EQ(shown, QList<int>({1, 2}));
}

TEST_F(Decoder, RecoversFromGarbageAndFromABurst)
{
    const LogCapture log;
    feed(encoder.encode(testPicture(1, kSmall)));
    for (quint32 seed = 0; seed < 6; ++seed) {
        // The noise follows a growing piece of a start code: nothing for seed 0, zeros up to seed
        // 3, the full start code for seed 4, and a key frame slice header as well for seed 5.
        feed(screenPacket(QByteArray::fromHex("0000000165").left(seed) + noise(997, seed)));
        feed(screenPacket({}));
    }
    // This picture has to decode without the ones before it, since the garbage may have spoiled
    // what they left behind.
    feed(encoder.encode(testPicture(2, kSmall), true));
    ASSERT_TRUE(shows(2));
    // Six empty packets came in: three are logged in full, the fourth brings the notice of
    // suppression, and the last two leave no line.
    EXPECT_EQ(log.count("==> received empty input"), 3);
    EXPECT_EQ(log.count("suppress repeated log: decodeH264Data received empty input"), 1);

    shown.clear();
    // Feeds 58 pictures without waiting in between, so the queue overflows; the last one must
    // still appear, whatever was dropped before it.
    for (int number = 3; number < 60; ++number)
        feed(encoder.encode(testPicture(number, kSmall)));
    feed(encoder.encode(testPicture(60, kSmall), true));
    ASSERT_TRUE(shows(60));
    EXPECT_LE(shown.size(), H264InputQueue::kMaxQueuedInputs);
}

TEST_F(Decoder, StartsAfreshForANewStream)
{
    const LogCapture log;
    feed(encoder.encode(testPicture(1, kSmall)));
    ASSERT_TRUE(shows(1));
    // Not waited for on purpose: the reset has to discard this picture if it is still on its way,
    // which is why 2 is absent from the list below.
    feed(encoder.encode(testPicture(2, kSmall)));

    decoder.resetForNewStream();
    feed(ScreenEncoder(kSmall.transposed()).encode(testPicture(3, kSmall.transposed())));
    ASSERT_TRUE(shows(3));
    EXPECT_EQ(shown, QList<int>({1, 3}));
    EXPECT_EQ(log.count("VideoDecoder configured decode mode:"), 2);
    EXPECT_EQ(log.count("VideoDecoder frame decode mode:"), 2);
}

TEST_F(Decoder, ShowsThePictureOfAScreenEitherWayUpAndSaysOnceWhenOneIsLarger)
{
    // One such picture of the largest size that the format allows holds the host to more than a gigabyte.
    const LogCapture log;
    // The limit is 3840 by 2160 in either orientation, and both sides count: 2176 is a mere 16
    // pixels too many and is refused.
    const struct {
        QSize size;
        bool taken;
    } pictures[] = {{{4096, 2304}, false}, {{3840, 2160}, true},  {{2160, 3840}, true},
                    {{2304, 4096}, false}, {{2176, 3840}, false}, {{3840, 2176}, false}};
    // Odd numbers are the sizes under test, even ones a small picture sent after each. Once the
    // small one shows, the fate of the large one is settled, and the decoder has proved that it
    // goes on after a refusal.
    for (int number = 1; const auto& [size, taken] : pictures) {
        feed(ScreenEncoder(size).encode(testPicture(number, size)));
        feed(encoder.encode(testPicture(number + 1, kSmall), true));
        ASSERT_TRUE(shows(number + 1)) << qPrintable(QDebug::toString(size));
        EXPECT_EQ(shown.contains(number), taken) << qPrintable(QDebug::toString(size));
        number += 2;
    }
    // Four of the six pictures are refused, but only the first is logged.
    EXPECT_EQ(log.count("refused a picture of"), 1) << "for the stream";
    EXPECT_TRUE(log.contains("refused a picture of 4096x2304 pixels"));

    decoder.resetForNewStream();
    feed(ScreenEncoder({2304, 4096}).encode(testPicture(1, {2304, 4096})));
    feed(encoder.encode(testPicture(2, kSmall), true));
    ASSERT_TRUE(shows(2));
    EXPECT_EQ(log.count("refused a picture of"), 2) << "again for a new stream";
}

TEST(RepeatedLog, CountsEachCodeOnItsOwn)
{
    const LogCapture log;
    RepeatedLog limiter;
    // With a limit of 2, the third -22 gives the notice and the fourth nothing, while -12 under
    // the same key is still logged in full.
    for (const int code : {-22, -22, -22, -22, -12})
        limiter.reportCode("key", 2, "it failed", code);
    EXPECT_EQ(log.lines(), QStringList({"it failed: Invalid argument rawCode -22",
                                        "it failed: Invalid argument rawCode -22",
                                        "suppress repeated log: it failed rawCode -22",
                                        "it failed: Cannot allocate memory rawCode -12"}));
}

TEST(FrameConverter, GivesTrueColorsUpToTheLastPixelForEveryKindOfFrame)
{
    const QImage picture = testPicture(5, {1080, 64});
    const FramePtr frames[] = {
        softwareFrame(picture),
        softwareFrame(picture, AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M),
        softwareFrame(picture, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG),
        softwareFrame(picture, AV_PIX_FMT_NV12),
        softwareFrame(testPicture(5, {1082, 66})),
        HardwareFrames().upload(softwareFrame(picture, AV_PIX_FMT_NV12, AVCOL_SPC_SMPTE170M)),
    };
    // One converter takes all the frames in turn, so it also has to cope with a change of format,
    // color space and size between them.
    FrameConverter converter;
    for (const FramePtr& frame : frames) {
        SCOPED_TRACE(&frame - frames);
        ASSERT_TRUE(converter.convertFrameToImage(frame.get()));
        const QImage& image = converter.image();
        EXPECT_PRED2(looksLike, image.pixelColor(image.rect().topLeft()), testColorAt({0, 0}));
        EXPECT_PRED2(looksLike, image.pixelColor(image.rect().topRight()), testColorAt({1, 0}));
        EXPECT_PRED2(looksLike, image.pixelColor(image.rect().bottomRight()), testColorAt({1, 1}));
    }

    // The next frame has the same size, which would allow the converter to reuse its buffer; an
    // image handed out earlier must keep its pixels all the same.
    const QImage kept = converter.image();
    ASSERT_TRUE(converter.convertFrameToImage(softwareFrame(testPicture(6, kept.size())).get()));
    EXPECT_EQ(pictureNumber(kept), 5);
    EXPECT_TRUE(avFrameToImage(FramePtr(av_frame_alloc()).get()).isNull());
}

TEST(FrameConverter, FindsTheChangedPartOfAPictureInEachPlane)
{
    const QImage picture = testPicture(5, {64, 48});
    const auto changedByte = [&](AVPixelFormat format, int plane, QPoint byte) {
        FramePtr before = softwareFrame(picture, format);
        FramePtr after(av_frame_clone(before.get()));
        // A clone shares its buffers with the original. Without this copy the flipped bit would
        // show up in both frames, and there would be no difference to find.
        av_frame_make_writable(after.get());
        after->data[plane][byte.y() * after->linesize[plane] + byte.x()] ^= 0x40;
        return changedArea(before.get(), after.get());
    };
    EXPECT_EQ(changedByte(AV_PIX_FMT_YUV420P, 0, {10, 20}), QRect(10, 20, 1, 1));
    EXPECT_EQ(changedByte(AV_PIX_FMT_YUV420P, 0, {63, 47}), QRect(63, 47, 1, 1));
    EXPECT_EQ(changedByte(AV_PIX_FMT_YUV420P, 2, {0, 0}), QRect(0, 0, 2, 2)) << "a chroma sample is 2 by 2";
    EXPECT_EQ(changedByte(AV_PIX_FMT_YUV420P, 1, {31, 23}), QRect(62, 46, 2, 2));
    // NV12 interleaves U and V, so byte 7 belongs to pair 3, which covers the pixels from x = 6;
    // row 3 starts at y = 6.
    EXPECT_EQ(changedByte(AV_PIX_FMT_NV12, 1, {7, 3}), QRect(6, 6, 2, 2)) << "the V of the fourth pair";

    const FramePtr still = softwareFrame(picture);
    const FramePtr same = softwareFrame(picture);
    EXPECT_TRUE(changedArea(still.get(), same.get()).isEmpty());
    FramePtr twoSpots(av_frame_clone(still.get()));
    av_frame_make_writable(twoSpots.get());
    twoSpots->data[0][2 * twoSpots->linesize[0] + 50] ^= 1;
    twoSpots->data[0][40 * twoSpots->linesize[0] + 4] ^= 1;
    // One rectangle encloses both spots, (50, 2) and (4, 40).
    EXPECT_EQ(changedArea(still.get(), twoSpots.get()), QRect(QPoint(4, 2), QPoint(50, 40)));

    const QRect whole(0, 0, 64, 48);
    EXPECT_EQ(changedArea(nullptr, still.get()), whole);
    EXPECT_EQ(changedArea(softwareFrame(testPicture(5, {64, 50})).get(), still.get()), whole);
    EXPECT_EQ(changedArea(softwareFrame(picture, AV_PIX_FMT_NV12).get(), still.get()), whole);
    EXPECT_EQ(changedArea(softwareFrame(picture, AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M).get(), still.get()),
              whole);
    const FramePtr onGpu = HardwareFrames().upload(softwareFrame(picture, AV_PIX_FMT_NV12));
    // Even a frame compared with itself counts as wholly changed when it is on the GPU.
    EXPECT_EQ(changedArea(onGpu.get(), onGpu.get()), whole);
    EXPECT_TRUE(changedArea(still.get(), nullptr).isEmpty());
}
