/*
 * Checks that the key reader turns pictures and camera frames into key bytes. Answers arrive
 * through the finished signal and are collected in `keys`, from which keyIn() takes the first
 * after starting a reading. An answer left over from an earlier reading would be taken for the new
 * one, so `keys` has to be empty before each call.
 */
#include "qr_fixtures.h"
#include "support/support.h"
#include "ui/device_setup/qr_key_reader.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>

namespace {

const QByteArray kKey = noise(32);

class QrReader : public testing::Test {
protected:
    QrReader()
    {
        QObject::connect(&reader, &QrKeyReader::finished, &reader,
                         [this](const QrReading& reading) { keys.append(toByteArray(reading.key)); });
    }

    QByteArray keyIn(const QString& path)
    {
        reader.readFile(path);
        // An empty answer means that no key was found, so a timeout needs a text of its own.
        return waitUntil([&] { return !keys.isEmpty(); }) ? keys.takeFirst() : "no answer";
    }

    QrKeyReader reader;
    QByteArrayList keys;
};

} // namespace

TEST_F(QrReader, ReadsEveryOfferedFormatAndTransparentPictures)
{
    const QString png = qrFile(kKey.toBase64() + '\n');
    EXPECT_EQ(keyIn(png), kKey);
    for (const QString format : {"jpg", "webp", "tif"}) {
        ASSERT_TRUE(QImage(png).save(png + '.' + format));
        EXPECT_EQ(keyIn(png + '.' + format), kKey) << qPrintable(format);
    }
    EXPECT_EQ(keyIn(qrFile(kKey.toBase64(), {"-t", "SVG"})), kKey);
    EXPECT_EQ(keyIn(qrFile(kKey.toBase64(), {"--background=00000000"})), kKey);
}

TEST_F(QrReader, FindsASmallCodeInALargeScreenshot)
{
    QImage screenshot(3840, 2160, QImage::Format_RGB32);
    screenshot.fill(Qt::white);
    QPainter(&screenshot).drawImage(QRect(2001, 903, 250, 250), QImage(qrFile(kKey.toBase64())));
    const QString path = makeTempFolder() + "/screenshot.bmp";
    ASSERT_TRUE(screenshot.save(path));
    EXPECT_EQ(keyIn(path), kKey);
}

TEST_F(QrReader, TakesNoOtherTextForAKey)
{
    // The text hello has only base64 letters, but five characters are one more than a multiple of
    // 4, a length that base64 never has.
    for (const QByteArray text : {"https://example.org/a?b", "two words", "hello", "密钥"})
        EXPECT_EQ(keyIn(qrFile(text)), "") << text.constData();
}

TEST_F(QrReader, AnswersOnlyTheLatestRequestAndMayBeDestroyedWhileItSearches)
{
    reader.readFrame(cameraView("AAAA"));
    EXPECT_EQ(keyIn(qrFile(kKey.toBase64())), kKey);

    // This reader is destroyed at the end of the statement, while its search may still run.
    // Waiting for the pool and then handling events gives a late answer to the replaced first
    // frame its chance to show up in `keys`.
    QrKeyReader().readFrame(cameraView({}));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(keys.isEmpty());
}
