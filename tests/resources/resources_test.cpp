/*
 * Checks the program's resources against their users: paths named in code and style sheets,
 * pictures and their double-size versions, the punctuation of the translation sources, and the
 * application style sheet. The checks that walk many files also demand a minimum count, so that a
 * wrong folder or pattern cannot pass by finding nothing. The last test reads the process's own
 * memory mappings to tell which image plug-ins Qt has loaded, so its steps must stay in order.
 */
#include "support/widgets/widget_checks.h"
#include "ui/common/styling.h"

#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtPlugin>

// A plug-in linked statically is unknown to Qt until it is imported by name.
Q_IMPORT_PLUGIN(ResourcePngPlugin)

namespace {

QStringList filesBelow(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    for (QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(it.next());
    return files;
}

// Compares with a wholly transparent copy of the same size and format. A picture that cannot be
// read is null and counts as blank too, so the caller's check also catches broken files.
bool isBlank(const QImage& picture)
{
    QImage blank = picture;
    blank.fill(Qt::transparent);
    return picture == blank;
}

/// Such as "libqgif.so", for each image-format plug-in that this process has loaded.
QStringList loadedImagePlugins()
{
    QStringList plugins;
    for (const QString& mapping : QString(readFile("/proc/self/maps")).split('\n').filter("/imageformats/"))
        plugins << mapping.section('/', -1);
    // A library is mapped in several segments, with one line for each, so its name turns up
    // repeatedly.
    plugins.removeDuplicates();
    return plugins;
}

/// The source texts of a translation catalogue.
QStringList sourceTexts(const QString& catalogue)
{
    QStringList texts;
    QXmlStreamReader reader(readFile(catalogue));
    // The reader is also at its end after an XML error, so a malformed catalogue yields only the
    // texts before the error.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"source")
            texts << reader.readElementText();
    }
    return texts;
}

} // namespace

TEST(Resources, HoldEveryFileThatTheCodeOrAStyleSheetNames)
{
    // Takes a path in double quotes or in parentheses, as in C++ strings and in url(...). A path
    // put together at run time is not matched, nor one with characters such as "-" or "@".
    const QRegularExpression resourcePath(R"(["(](:/[\w/]+\.\w+)[")])");
    const QStringList sources = filesBelow(sourcePath("src"), {"*.cpp", "*.h"})
                                + filesBelow(sourcePath("resources/styles"), {"*.css"});

    int named = 0;
    for (const QString& source : sources) {
        for (const QRegularExpressionMatch& match :
             resourcePath.globalMatch(QString::fromUtf8(readFile(source)))) {
            EXPECT_TRUE(QFile::exists(match.captured(1)))
                << qPrintable(source + " names " + match.captured(1));
            ++named;
        }
    }
    EXPECT_GT(named, 20);
}

TEST(Resources, PicturesShowSomethingAndHaveASharpRendition)
{
    // Leaves out names with "@", which are the double-size versions and are checked through their
    // base picture.
    const QStringList pictures
        = filesBelow(":/resources/icon", {"*.png"}).filter(QRegularExpression("^[^@]+$"));
    ASSERT_GT(pictures.size(), 100);
    for (const QString& path : pictures) {
        const QImage picture(path);
        EXPECT_FALSE(isBlank(picture)) << qPrintable(path);
        EXPECT_EQ(QImage(path.chopped(4) + "@2x.png").size(), picture.size() * 2) << qPrintable(path);
    }

    EXPECT_TRUE(applicationIcon().availableSizes().contains(QSize(32, 32)));
    QImageReader animation(":/resources/icon/task_working.gif");
    // Each read gives the next frame, so this fails for an animation that cannot be read or whose
    // first two frames are equal.
    EXPECT_NE(animation.read(), animation.read());
}

// A Chinese sentence takes the full-width stop, comma, colon and question mark, as "秒后重启。", not ".".
TEST(Resources, ChineseTextsUseChinesePunctuation)
{
    // Matches "后." and "后 ," but not "Tarnix.", since the character before the mark must be
    // Chinese.
    const QRegularExpression asciiAfterChinese(R"([\x{4e00}-\x{9fff}]\s*[.,!?;:])");
    const QStringList catalogues = filesBelow(sourcePath("resources/translations"), {"*.ts"});
    ASSERT_GT(catalogues.size(), 10);
    int texts = 0;
    for (const QString& catalogue : catalogues) {
        for (const QString& text : sourceTexts(catalogue)) {
            EXPECT_FALSE(text.contains(asciiAfterChinese)) << qPrintable(catalogue + ": " + text);
            ++texts;
        }
    }
    EXPECT_GT(texts, 300);
}

TEST(Resources, StyleSheetParses)
{
    // Must come before the style is applied, or a complaint of the parser would go unseen.
    const LogCapture log;
    useApplicationStyle();
    QWidget widget;
    // Applies the style sheet to the widget without showing it; until then its font need not be
    // the sheet's.
    widget.ensurePolished();
    EXPECT_TRUE(widget.font().families().contains("Noto Sans CJK SC"));
    EXPECT_FALSE(log.contains("Could not parse"));
}

TEST(Resources, OwnPicturesAreReadWithoutLoadingTheImagePlugins)
{
    useApplicationStyle();
    QPushButton close; // its picture comes from the style sheet
    close.setObjectName("closeButton");
    close.resize(50, 50);
    const QImage closeShown = close.grab().toImage();
    // Compares the middle of the button with a point near its corner: they differ only if
    // something is drawn there.
    EXPECT_NE(closeShown.pixel(25, 25), closeShown.pixel(1, 1)) << "the cross is drawn";
    EXPECT_EQ(QIcon(":/resources/icon/help.png").pixmap(16).size(), QSize(16, 16));
    EXPECT_FALSE(applicationIcon().isNull());
    // Must come before the pictures below are read, as a plug-in that they load would appear in
    // the list.
    EXPECT_EQ(loadedImagePlugins(), QStringList());

    // Pictures of other kinds, and the user's own, go the usual way.
    const QString folder = makeTempFolder();
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(folder + "/photo.png") && photo.save(folder + "/photo.jpg"));
    EXPECT_EQ(QImage(folder + "/photo.png").size(), photo.size());
    EXPECT_EQ(QImage(folder + "/photo.jpg").size(), photo.size());
    EXPECT_FALSE(QImage(":/resources/icon/task_working.gif").isNull());
    // This also proves that loadedImagePlugins can see a plug-in, without which the empty list
    // above would mean little.
    EXPECT_TRUE(loadedImagePlugins().contains("libqjpeg.so") && loadedImagePlugins().contains("libqgif.so"));
}
