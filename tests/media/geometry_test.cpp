/*
 * Checks the arithmetic that places video on the screen, maps pointer positions back into it and
 * picks sizes for recording. The cases are plain numbers, mostly at the edges: bars, odd sizes,
 * empty views and excessive crops.
 */
#include "media/gpu_geometry.h"
#include "media/record_frame_composer.h"
#include "media/recording_context.h"
#include "media/video_geometry.h"
#include "support/support.h"

TEST(VideoGeometry, AnglesRoundDownToQuarterTurns)
{
    for (const auto& [angle, expected] :
         {std::pair(-90, 270), {450, 90}, {359, 270}, {45, 0}, {-360, 0}, {-1, 270}})
        EXPECT_EQ(normalizeRotationAngle(angle), expected) << angle;
}

TEST(VideoGeometry, PointsMapBackThroughBarsAndRotation)
{
    // The aspect is that of the picture as shown, after rotation. On the left bar, a 300 by 200
    // view holds a picture 100 wide starting at x = 100, so x = 50 maps to (50 - 100) / 100 =
    // -0.5: positions outside are not clamped. A view without width gives the origin.
    const struct {
        QPoint point;
        QSize view;
        float aspect;
        int angle;
        VideoPosition expected;
    } cases[] = {
        {{50, 50}, {100, 200}, 0.5, 0, {0.5, 0.25}},
        {{50, 0}, {300, 200}, 0.5, 0, {-0.5, 0}},  // on the left bar
        {{0, 300}, {100, 300}, 0.5, 0, {0, 1.25}}, // on the bottom bar
        {{0, 0}, {200, 100}, 2, 90, {0, 1}},
        {{25, 50}, {100, 200}, 0.5, 180, {0.75, 0.75}},
        {{0, 0}, {200, 100}, 2, 270, {1, 0}},
        {{5, 5}, {0, 100}, 2, 180, {0, 0}},
    };
    for (const auto& [point, view, aspect, angle, expected] : cases) {
        const VideoPosition position = mapViewToVideo(point, view, aspect, angle);
        EXPECT_FLOAT_EQ(position.x, expected.x) << angle;
        EXPECT_FLOAT_EQ(position.y, expected.y) << angle;
    }
}

TEST(VideoGeometry, TheViewportKeepsTheShapeButLeavesNoHairline)
{
    EXPECT_EQ(fitViewport({1080, 1520}, {1600, 900}), QRect(480, 0, 639, 900));
    EXPECT_EQ(fitViewport({1520, 1080}, {1600, 900}), QRect(166, 0, 1267, 900));
    // Keeping the exact shape would give a width of 639 and leave a line one pixel wide, so the
    // picture fills the view.
    EXPECT_EQ(fitViewport({1080, 1520}, {640, 900}), QRect(0, 0, 640, 900));
    EXPECT_EQ(fitViewport({1520, 1080}, {760, 1000}), QRect(0, 230, 760, 540));
    EXPECT_EQ(fitViewport({1080, 1520}, {0, 0}), QRect(0, 0, 1, 1));
}

TEST(VideoGeometry, OnlyTheVisibleTexelsAreSampled)
{
    const QSize texture(1088, 1536);
    AVFrame frame{.width = 1080, .height = 1520};
    const platform::VideoConstants constants = videoConstants(&frame, visibleRect(&frame, texture), texture);
    // Scale and bias run from the center of the first visible texel to that of the last, so
    // filtering does not blend in the padding beyond 1080 by 1520.
    EXPECT_EQ(constants.uvScale, QVector2D(1079.0f / 1088, 1519.0f / 1536));
    EXPECT_EQ(constants.uvBias, QVector2D(0.5f / 1088, 0.5f / 1536));

    frame.crop_left = 8;
    frame.crop_right = 2;
    // The sum of these two would overflow; the crop has to stop at the last row, 1519, and leave
    // one row.
    frame.crop_top = frame.crop_bottom = SIZE_MAX;
    EXPECT_EQ(visibleRect(&frame, texture), QRect(8, 1519, 1070, 1));
}

TEST(VideoGeometry, RecordingsGetSizesThatEncodersAccept)
{
    EXPECT_EQ(RecordFrameComposer::landscapeEvenSize({1081, 1521}), QSize(1520, 1080));
    EXPECT_FALSE(RecordFrameComposer::landscapeEvenSize({1, 100}).isValid());
    EXPECT_EQ(RecordingContext::encoderFrameSize({1081, 1521}, AV_CODEC_ID_H264), QSize(1080, 1520));
    // MPEG-4 sizes become multiples of 16: 1081 goes up to 1088, 1521 down to 1520.
    EXPECT_EQ(RecordingContext::encoderFrameSize({1081, 1521}, AV_CODEC_ID_MPEG4), QSize(1088, 1520));
    EXPECT_EQ(RecordingContext::encoderFrameSize({1, -3}, AV_CODEC_ID_H264), QSize(2, 2));
}
