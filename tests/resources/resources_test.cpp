#include "support/widgets/widget_checks.h"
#include "ui/common/styling.h"

#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>

namespace {

QStringList filesBelow(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    for (QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(it.next());
    return files;
}

bool isBlank(const QImage& picture)
{
    QImage blank = picture;
    blank.fill(Qt::transparent);
    return picture == blank;
}

} // namespace

TEST(Resources, HoldEveryFileThatTheCodeOrAStyleSheetNames)
{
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
    EXPECT_NE(animation.read(), animation.read());
}

TEST(Resources, StyleSheetParses)
{
    const LogCapture log;
    useApplicationStyle();
    QWidget widget;
    widget.ensurePolished();
    EXPECT_TRUE(widget.font().families().contains("Noto Sans CJK SC"));
    EXPECT_FALSE(log.contains("Could not parse"));
}
