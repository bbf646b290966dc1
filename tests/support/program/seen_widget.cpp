/*
 * Turns nested JSON descriptions into widgets and searches them without asking the other program
 * again. A search cuts the selector at its first "=", walks the tree depth first with the steps
 * before it, then drops widgets whose text differs and sorts the rest by their top edge.
 */
#include "support/program/seen_widget.h"

#include <algorithm>

QRect SeenWidget::area() const
{
    const QJsonArray area = m_description["area"].toArray();
    return {area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt()};
}

QList<SeenWidget> SeenWidget::findAll(const QString& selector) const
{
    QList<SeenWidget> found;
    collect(selector.section('=', 0, 0).split(' '), found);
    if (selector.contains('='))
        found.removeIf([&](const SeenWidget& widget) { return widget.text() != selector.section('=', 1); });
    // Stable, so widgets at the same height keep the order of the tree, and an index into the
    // result keeps its meaning.
    std::ranges::stable_sort(found, {}, [](const SeenWidget& widget) { return widget.area().top(); });
    return found;
}

QString SeenWidget::outline(int depth) const
{
    QString lines;
    for (const SeenWidget& child : children()) {
        const QString name = child.m_description["name"].toString();
        if (depth == 0 || !name.isEmpty() || !child.text().isEmpty()) {
            lines += QStringLiteral("%1%2 #%3 %4\n")
                         .arg(QString(depth, ' '), child.m_description["classes"][0].toString(), name,
                              child.text().left(60));
        }
        lines += child.outline(depth + 1);
    }
    return lines;
}

bool SeenWidget::matches(const QString& step) const
{
    if (step.startsWith('@'))
        return windowId() == step.mid(1);
    return step.startsWith('#') ? m_description["name"] == step.mid(1)
                                : m_description["classes"].toArray().contains(step);
}

void SeenWidget::collect(const QStringList& steps, QList<SeenWidget>& found) const
{
    for (const SeenWidget& child : children()) {
        const bool matched = child.matches(steps.first());
        if (matched && steps.size() == 1)
            found.append(child);
        // A child that doesn't match passes on all steps, so a step may match at any depth. One
        // that matches the last step is searched too, as a match may lie inside another.
        child.collect(matched && steps.size() > 1 ? steps.mid(1) : steps, found);
    }
}

QList<SeenWidget> SeenWidget::children() const
{
    QList<SeenWidget> widgets;
    for (const QJsonValue child : m_description["children"].toArray())
        widgets.append(SeenWidget(child.toObject()));
    return widgets;
}
