/*
 * Converts CBOR values to records and named enums and back, with input that has wrong types,
 * missing fields and unknown names. No endpoint or device takes part.
 */
#include "binder/meta_types.h"
#include "binder/notification.h"
#include "binder/transfer_types.h"
#include "binder/wire_types.h"
#include "support/support.h"

using namespace Tarnix;

TEST(BinderRecords, ANotificationIsReadLeniently)
{
    initRisterMetaType();
    // The bare 5 is no map but still gives an item of defaults, so three come out. The number 17
    // is read as text, "12" as a number, and "soon", which is no number, as 0.
    const QCborArray sent{QCborMap{{2, 17}, {5, "12"}, {6, "false"}, {7, "yes"}, {9, "no map"}, {10, 1}}, 5,
                          QCborMap{{5, "soon"}, {9, QCborMap{{1, "Title"}}}}};

    const auto items = QVariant::fromValue(sent).value<Notifications>().items;

    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].id, "17");
    EXPECT_EQ(items[0].postTime, 12);
    EXPECT_FALSE(items[0].alertOnce);
    EXPECT_TRUE(items[0].ongoing);
    EXPECT_EQ(items[0].content.title, "");
    EXPECT_EQ(items[1].version, "");
    EXPECT_EQ(items[2].postTime, 0);
    EXPECT_EQ(items[2].content.title, "Title");
}

TEST(BinderRecords, FieldsWithoutAValueAreCountedButNotSent)
{
    DisplayContent content;
    content.setField(2, "Body");
    content.setField(7, "ignored");

    // Index 7 counts but has no value, so setting it adds nothing to what is sent. Indices start
    // at 1, hence both 8 and 0 throw.
    EXPECT_EQ(content.fieldCount(), 7);
    EXPECT_EQ(encodeFields(content),
              (QCborMap{{1, ""}, {2, "Body"}, {3, ""}, {4, ""}, {5, false}, {6, false}}));
    EXPECT_THROW(content.getField(8), std::out_of_range);
    EXPECT_THROW(Notification().getField(0), std::out_of_range);
}

TEST(BinderRecords, AnUnknownEnumNameIsKeptAndMeansZero)
{
    initRisterMetaType();
    EXPECT_EQ(QVariant("compressed").value<FlashTransferFileChooserType>().value(), 8);
    EXPECT_EQ(FlashTransferFileChooserType::fromCbor(2).value(), FlashTransferFileChooserType::Unknown);
    EXPECT_EQ(FlashTransferFileChooserType(FlashTransferFileChooserType::Value{9}).name(), "unknown");

    // Names match by case: this one gets the value of a default StreamType, yet the text itself is
    // what gets encoded.
    const StreamType capitals(QStringLiteral("TAR_ZLIB"));
    EXPECT_EQ(capitals, StreamType());
    EXPECT_EQ(encodeFields(capitals)[2], "TAR_ZLIB");
}
