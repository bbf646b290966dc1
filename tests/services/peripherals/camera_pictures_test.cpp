#include "services/peripherals/camera_pictures.h"

#include "services/peripherals/camera_encoder.h"
#include "services/peripherals/camera_formats.h"
#include "support/support.h"

using platform::CameraFormat;
using Pixels = QVideoFrameFormat;

namespace {

constexpr auto kNv12 = Pixels::Format_NV12;
constexpr auto kYuyv = Pixels::Format_YUYV;
constexpr auto kJpeg = Pixels::Format_Jpeg;

/// A picture whose bytes count up from 0, row by row and plane by plane.
FramePtr countingPicture(QSize size, AVPixelFormat format)
{
    FramePtr picture = allocatePicture(size, format);
    const bool isNv12 = format == AV_PIX_FMT_NV12;
    const int rowBytes = size.width() * (isNv12 ? 1 : 2);
    for (int y = 0; y < size.height(); ++y)
        std::iota(picture->data[0] + y * picture->linesize[0],
                  picture->data[0] + y * picture->linesize[0] + rowBytes, y * rowBytes);
    for (int y = 0; isNv12 && y < size.height() / 2; ++y)
        std::iota(picture->data[1] + y * picture->linesize[1],
                  picture->data[1] + y * picture->linesize[1] + rowBytes, (size.height() + y) * rowBytes);
    return picture;
}

std::vector<int> bytesOf(const AVFrame& picture, int plane, int rowBytes, int rows)
{
    std::vector<int> values;
    for (int y = 0; y < rows; ++y)
        std::copy_n(picture.data[plane] + y * picture.linesize[plane], rowBytes, std::back_inserter(values));
    return values;
}

TEST(CameraFormats, TheNearestConvertibleFormatWins)
{
    const struct {
        QList<CameraFormat> formats;
        int winner;
    } cases[] = {
        {{{{1280, 720}, kNv12}, {{640, 480}, kYuyv}, {{640, 480}, kNv12}}, 2},
        {{{{800, 600}, kNv12}, {{640, 360}, kYuyv}}, 1},
        {{{{780, 480}, kNv12}, {{720, 540}, kYuyv}, {{560, 420}, kYuyv}}, 1},
        {{{{640, 480}, kJpeg}, {{1280, 720}, kYuyv}}, 1},
        {{{{160, 120}, kNv12}, {{320, 180}, kNv12}}, -1},
    };
    for (const auto& [formats, winner] : cases)
        EXPECT_EQ(formats.indexOf(selectCameraFormat(formats, {640, 480}).value_or(CameraFormat())), winner);
}

TEST(CameraFormats, TheDescriptionListsYuvFormatsAndKeepsPositions)
{
    const platform::CameraInfo jpegOnly{"a", "Jpeg", false, {{{640, 480}, kJpeg, 5, 30}}};
    const platform::CameraInfo front{
        "b",
        "Front",
        true,
        {{{640, 480}, kNv12, 0, 0}, {{640, 480}, kYuyv, 7.5f, 29.97f}, {{320, 240}, kYuyv, 0, 30}}};
    EXPECT_EQ(describeCameras({jpegOnly}), "[]");
    EXPECT_EQ(
        describeCameras({jpegOnly, front}),
        R"([{"cameraId":"1","cameraName":"Front","format":35,)"
        R"("fpsRanges":[{"max":30,"min":5},{"max":29,"min":7},{"max":30,"min":0}],)"
        R"("lensFacing":1,"sensorOrientation":90,)"
        R"("sizes":[{"height":480,"width":640},{"height":480,"width":640},{"height":240,"width":320}]}])");
}

TEST(CameraPictures, TheStripIsCentredAndEven)
{
    EXPECT_EQ(portraitStrip({1280, 720}), QRect(438, 0, 404, 720));
    EXPECT_EQ(portraitStrip({1920, 1080}), QRect(656, 0, 606, 1080));
    EXPECT_EQ(portraitStrip({481, 641}), QRect(0, 0, 480, 640));
    EXPECT_TRUE(portraitStrip({100, 2}).isEmpty());
}

TEST(CameraPictures, TurnsMoveEveryByteToItsPlace)
{
    using Values = std::vector<int>;
    const FramePtr nv12 = countingPicture({6, 2}, AV_PIX_FMT_NV12);
    const FramePtr quarter = cropAndRotate(*nv12, {2, 0, 4, 2});
    EXPECT_EQ(bytesOf(*quarter, 0, 2, 4), (Values{5, 11, 4, 10, 3, 9, 2, 8}));
    EXPECT_EQ(bytesOf(*quarter, 1, 2, 2), (Values{16, 17, 14, 15}));
    EXPECT_EQ(bytesOf(*rotateFrame180(*nv12), 1, 6, 1), (Values{16, 17, 14, 15, 12, 13}));
    EXPECT_FALSE(cropAndRotate(*nv12, {4, 0, 4, 2}));

    const FramePtr yuyv = countingPicture({2, 2}, AV_PIX_FMT_YUYV422);
    EXPECT_EQ(bytesOf(*cropAndRotate(*yuyv, {0, 0, 2, 2}), 0, 4, 2), (Values{2, 3, 6, 5, 0, 3, 4, 5}));
    EXPECT_EQ(bytesOf(*rotateFrame180(*yuyv), 0, 4, 2), (Values{6, 5, 4, 7, 2, 1, 0, 3}));

    const FramePtr planar = allocatePicture({2, 2}, AV_PIX_FMT_YUV420P);
    convertYuyvTo420(*yuyv, *planar);
    EXPECT_EQ(bytesOf(*planar, 0, 2, 2), (Values{0, 2, 4, 6}));
    EXPECT_EQ((Values{*planar->data[1], *planar->data[2]}), (Values{3, 5}));
}

// Qt gives a planar 4:2:2 frame of its own making only the colour planes of a 4:2:0 one. They suffice
// where half of each row is padding.
TEST(CameraPictures, ACopyHasEveryColourRowAndReadsNoFurtherThanThePlanes)
{
    QVideoFrame frame(Pixels({8, 4}, Pixels::Format_YUV422P));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (const int plane : {1, 2}) {
        for (int y = 0; y < 4; ++y)
            std::fill_n(frame.bits(plane) + y * frame.bytesPerLine(plane), 4, 10 * plane + y);
    }
    frame.unmap();
    const FramePtr picture = copyPicture(frame);
    ASSERT_TRUE(picture);
    EXPECT_EQ(bytesOf(*picture, 1, 1, 4), (std::vector{10, 11, 12, 13}));
    EXPECT_EQ(bytesOf(*picture, 2, 1, 4), (std::vector{20, 21, 22, 23}));

    QVideoFrame wide(Pixels({64, 4}, Pixels::Format_YUV422P));
    ASSERT_TRUE(wide.map(QVideoFrame::ReadOnly));
    const bool hasWholeRows = wide.bytesPerLine(1) >= 32;
    wide.unmap();
    EXPECT_EQ(copyPicture(wide) != nullptr, hasWholeRows);
}

TEST(CameraEncoding, TakesFramesOfAnySizeAndFormat)
{
    CameraEncoder encoder;
    ASSERT_TRUE(encoder.initEncoder({320, 240}, 30, AV_PIX_FMT_YUV422P)) << "4:2:2 is no baseline format";
    FramePipeline pipeline({320, 240});
    for (const auto format : {kNv12, kYuyv, Pixels::Format_YUV420P, Pixels::Format_BGRA8888}) {
        for (const QSize size : {QSize(2, 2), QSize(100, 2), QSize(322, 242)}) {
            FramePtr picture = copyPicture(QVideoFrame(Pixels(size, format)));
            ASSERT_TRUE(picture) << int(format) << " at width " << size.width();
            EXPECT_EQ(encoder.encodeFrame(*picture).size(), 1);
            EXPECT_EQ(encoder.encodeFrame(*pipeline.cropFrameToPortraitRatio(std::move(picture), 0)).size(),
                      1);
        }
        if (FramePtr odd = copyPicture(QVideoFrame(Pixels({33, 17}, format))))
            encoder.encodeFrame(*pipeline.cropFrameToPortraitRatio(std::move(odd), 90));
    }
    EXPECT_FALSE(copyPicture(QVideoFrame()));
}

TEST(CameraEncoding, AdaptsToWhatTheEncoderTakes)
{
    EXPECT_EQ(chooseCameraEncoderFormat({AV_PIX_FMT_YUV420P}, AV_PIX_FMT_NONE), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(chooseCameraEncoderFormat({AV_PIX_FMT_P010}, AV_PIX_FMT_NV12), AV_PIX_FMT_P010);
    EXPECT_EQ(chooseCameraEncoderFormat({}, AV_PIX_FMT_YUYV422), AV_PIX_FMT_NV12);

    EXPECT_EQ(encoderAttempts("libx264", {480, 640}).size(), 1);
    const QList<EncoderAttempt> attempts = encoderAttempts("h264_mf", {480, 640});
    ASSERT_EQ(attempts.size(), 3);
    EXPECT_EQ(attempts[1].size, QSize(640, 480));
    EXPECT_EQ(attempts[2].size, QSize(480, 640));
    EXPECT_TRUE(std::ranges::none_of(attempts, &EncoderAttempt::constantQuality));
}

} // namespace
