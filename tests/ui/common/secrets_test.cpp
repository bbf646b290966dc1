/*
 * Types a secret into a password widget, clears it and searches the process's own heap for what is
 * left of it. The search reads the heap through the proc file system and looks for the secret both
 * as single bytes and as UTF-16. A last test checks that undo cannot bring back a wiped text.
 */
#include "support/widgets/widget_checks.h"
#include "ui/common/pin_password_widget.h"
#include "ui/common/secret_line_edit.h"
#include "ui/common/string_password_widget.h"

#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Constants lie outside the heap, so the search does not find its own copies.
constexpr std::string_view kSecret = "8302957146071593";
// QString keeps its text as UTF-16, where the byte search would miss it.
constexpr std::u16string_view kWideSecret = u"8302957146071593";

/// Searches the heap, its freed blocks included.
bool heapHoldsSecret()
{
    const QStringList heap = QString(readFile("/proc/self/maps")).split('\n').filter("[heap]");
    if (heap.isEmpty())
        return false;
    const QStringList range = heap.last().section(' ', 0, 0).split('-');
    const auto begin = range[0].toLongLong(nullptr, 16);
    const auto size = size_t(range[1].toLongLong(nullptr, 16) - begin);

    // The copy is mapped outside the heap, so that taking it neither overwrites freed blocks nor
    // leaves a copy of the secret there.
    void* copy = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const int memory = open("/proc/self/mem", O_RDONLY);
    const bool found = pread(memory, copy, size, begin) > 0
                       && (memmem(copy, size, kSecret.data(), kSecret.size())
                           || memmem(copy, size, kWideSecret.data(), kWideSecret.size() * sizeof(char16_t)));
    close(memory);
    munmap(copy, size);
    return found;
}

template <typename Input>
void expectNoTraceAfterClearing(Input& input, QWidget* field)
{
    for (const char digit : kSecret)
        QTest::keyClick(field, digit);
    QTest::keyClick(field, Qt::Key_Return);
    // The secret has to be found before clearing, or its absence afterwards would prove nothing. A
    // process without a heap mapping also ends up here.
    if (!heapHoldsSecret())
        GTEST_SKIP() << "this build's allocator does not use the process heap";

    input.clear();
    EXPECT_FALSE(heapHoldsSecret());
}

} // namespace

TEST(Secrets, APinLeavesNoTraceInMemory)
{
    PinPasswordWidget pad;
    expectNoTraceAfterClearing(pad, &pad);
}

TEST(Secrets, ATextPasswordLeavesNoTraceInMemory)
{
    StringPasswordWidget widget;
    expectNoTraceAfterClearing(widget, child<QLineEdit>(widget));
}

TEST(Secrets, AWipedFieldHasNothingToUndo)
{
    SecretLineEdit field;
    QTest::keyClicks(&field, "secret");
    field.wipe();
    field.undo();
    EXPECT_TRUE(field.secret().empty());
}
