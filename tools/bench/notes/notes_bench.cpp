// The time from the release notes to a painted update dialog, for the longest notes that the dialog shows,
// in the shapes that cost a layout most; and the worst of them over ordinary notes.

#include "cloud/release_notes.h"
#include "cloud/update_dialog.h"
#include "support/bench.h"
#include "support/widgets/widget_checks.h"

#include <QTest>

namespace {

constexpr int kRounds = 7;
constexpr qsizetype kLongest = ReleaseNotes::kMaxLength;

QString filled(const QString& piece)
{
    // Whole pieces only, so no tag is cut in two and the result never exceeds the limit: a limit
    // of 10 and a piece of 4 give 2 pieces, 8 characters. The piece must not be empty.
    return piece.repeated(kLongest / piece.size());
}

double showMs(const QString& notes)
{
    std::vector<double> samples;
    for (int round = 0; round < kRounds; ++round) {
        // A new dialog each round, so no layout is left over from the one before; building it is
        // not timed.
        UpdateDialog dialog;
        dialog.setVersionTag("9.0.0");
        samples.push_back(1000 * secondsTaken([&] {
                              dialog.setDescriptionHtml(notes);
                              dialog.show();
                              if (!QTest::qWaitForWindowExposed(&dialog))
                                  qFatal("the dialog did not show");
                              // Exposure alone does not prove a paint; grab() renders the dialog
                              // into a pixmap before it returns, so layout and painting fall
                              // inside the timed span.
                              dialog.grab();
                          }));
    }
    return median(samples);
}

} // namespace

int runBench()
{
    useApplicationStyle();
    const std::pair<const char*, QString> shapes[] = {
        {"notes_prose_ms", filled("<p>Faster start, fewer dropped frames. 启动更快，掉帧更少。</p>")},
        {"notes_one_word_ms", QString(kLongest, 'x')},
        {"notes_breaks_ms", filled("<br>")},
        {"notes_paragraphs_ms", filled("<p>x</p>")},
        {"notes_items_ms", filled("<li>")},
        {"notes_formats_ms", filled("<b>x</b>y")},
        {"notes_links_ms", filled("<a href='https://example.com/'>x</a>y")},
        {"notes_nested_ms", filled("<table><tr><td><ul><li>")},
    };
    const double ordinary
        = showMs("<p>1. Faster start</p><p>2. 修复已知问题</p><ul><li>a</li><li>b</li></ul>");
    double worst = 0;
    for (const auto& [name, notes] : shapes) {
        const double ms = showMs(notes);
        printFigure(name, ms);
        worst = std::max(worst, ms);
    }
    printFigure("notes_worst_ms", worst);
    // The worst shape's median over that of the ordinary notes: 30 ms against 20 ms gives 1.5.
    printFigure("notes_worst_vs_ordinary", worst / ordinary);
    return 0;
}
