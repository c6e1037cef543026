// Plug-ins see a page's field list as five words and add fields through the
// host's setFieldValue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/test_format_files.h"
#include "formats/plugins/format_plugin.h"
#include "formats/streams/memory_stream.h"
#include "formats/plugins/plugin_host_functions.h"
#include "frame/progress_meter.h"
#include "model/page.h"

using namespace tvx;
using tvxtest::MakeTestPage;
using tvxtest::TestFile;
using tvxtest::TestPage;

// Checks that a plug-in's view of a field list shares memory with the host's list, and that fields
// set through the host function land in that list. The first tests work on a list directly: layout
// and growth, replacing and copying, refusal of unsound lists, and failed allocation. The last one
// sends a list through a loaded plug-in's decoder, so the same path is taken from the far side of
// the plug-in boundary. A list starts with room for 4 records, so a fifth tag is what makes it
// grow.
TEST(PluginFieldList, PluginViewIsTheListItself) {
    TextFieldList list, other;
    for (std::uint32_t tag = 1; tag <= 5; ++tag) ASSERT_EQ(kOk, list.SetInteger(tag, tag * 10));
    const TVX_FieldList* view = PluginView(list);
    EXPECT_EQ(list.records, reinterpret_cast<TextField*>(view->records));
    // Four records fit at first; the fifth adds one growth step, 4 + 4 = 8.
    EXPECT_EQ(8, view->capacity);
    EXPECT_EQ(5, view->count);
    EXPECT_EQ(4, view->growthStep);
    EXPECT_EQ(PluginView(other)->identity, view->identity);  // the class identity word
    // Records keep the order they were added in, so index 2 holds tag 3 with 3 * 10 = 30.
    EXPECT_EQ(30u, view->records[2].value);
    EXPECT_EQ(TVX_FIELD_INTEGER, view->records[2].type);
}

TEST(PluginFieldList, SetFieldValueAddsReplacesAndCopiesTexts) {
    TextFieldList list;
    TVX_FieldList* view = PluginView(list);
    const HostFunctions& host = PluginHostFunctions();
    ASSERT_EQ(sizeof(HostFunctions), host.size);
    for (std::uint32_t tag = 1; tag <= 4; ++tag) ASSERT_EQ(kOk, host.setFieldValue(view, tag, TVX_FIELD_INTEGER, tag));
    ASSERT_EQ(4, view->capacity);  // full: the next field makes the array grow
    char text[] = "page one";
    // For a text field the value word carries the address of the characters, not a number.
    ASSERT_EQ(kOk, host.setFieldValue(view, kTagText0, TVX_FIELD_TEXT,
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text))));
    EXPECT_EQ(5, list.count);
    EXPECT_EQ(8, list.capacity);
    // Both strings are 8 characters long, so the new one fits the 9-byte buffer exactly.
    // Overwriting the source shows whether the list kept the caller's pointer.
    std::strcpy(text, "changed!");
    const TextField* field = list.Find(kTagText0);
    ASSERT_NE(nullptr, field);
    EXPECT_STREQ("page one", TextFieldList::TextOf(*field));  // the list owns a copy
    // An integer replaces the text (which is freed) and keeps the record's place.
    ASSERT_EQ(kOk, host.setFieldValue(view, kTagText0, TVX_FIELD_INTEGER, 77));
    EXPECT_EQ(5, list.count);
    EXPECT_EQ(kFieldInteger, list.Find(kTagText0)->type);
    EXPECT_EQ(77u, list.Find(kTagText0)->value);
    // Tag 2 held the integer 2. A zero text address is accepted and leaves the record with value
    // 0.
    EXPECT_EQ(kOk, host.setFieldValue(view, 2, TVX_FIELD_TEXT, 0));  // no text at all
    EXPECT_EQ(0u, list.Find(2)->value);
    // The type 2 is refused before anything is added, so tag 9 must not appear and the count stays
    // 5.
    EXPECT_EQ(InvalidArgument, host.setFieldValue(view, 9, 2, 1));
    EXPECT_EQ(5, list.count);
}

TEST(PluginFieldList, SetFieldValueRefusesWhatIsNotASoundList) {
    TextFieldList list;
    TVX_FieldList* view = PluginView(list);
    EXPECT_EQ(InvalidArgument, SetFieldValue(nullptr, 1, TVX_FIELD_INTEGER, 1));
    // Capacity, count and growth step are plausible here; the identity word is left at zero, so
    // that is what gives the list away.
    TVX_FieldList forged{};  // built by a plug-in, not one of the library's lists
    TVX_TextField records[4] = {};
    forged.records = records;
    forged.capacity = 4;
    forged.growthStep = 4;
    EXPECT_EQ(InvalidArgument, SetFieldValue(&forged, 1, TVX_FIELD_INTEGER, 1));
    // One word is wrong in each row: count above capacity, negative count, negative capacity, and
    // a growth step of 0.
    struct Damage {
        std::int32_t capacity, count, growth;
    } damages[] = {{4, 5, 4}, {4, -1, 4}, {-4, 0, 4}, {4, 0, 0}};
    // Restoring this copy after each row keeps the damage from adding up, and gives the list its
    // real words back before it is used again and destroyed.
    const TVX_FieldList sound = *view;
    for (const Damage& d : damages) {
        view->capacity = d.capacity;
        view->count = d.count;
        view->growthStep = d.growth;
        EXPECT_EQ(InvalidArgument, SetFieldValue(view, 1, TVX_FIELD_INTEGER, 1));
        *view = sound;
    }
    TVX_TextField* records0 = view->records;
    view->records = nullptr;
    EXPECT_EQ(InvalidArgument, SetFieldValue(view, 1, TVX_FIELD_INTEGER, 1));
    view->records = records0;
    EXPECT_EQ(0, list.count);
    // The same call succeeds once the words are restored, so the refusals above came from the
    // damage and not from the arguments.
    EXPECT_EQ(kOk, SetFieldValue(view, 1, TVX_FIELD_INTEGER, 1));
}

TEST(PluginFieldList, SetFieldValueReportsAListThatCannotGrow) {
    TextFieldList list;
    for (std::uint32_t tag = 1; tag <= 4; ++tag) ASSERT_EQ(kOk, list.SetInteger(tag, tag));
    // Allocation fails from here on. The list is full at 4 of 4, so adding tag 9 has to allocate,
    // while tag 3 already has a record.
    MemFailAfter(0);
    EXPECT_EQ(OutOfMemory, SetFieldValue(PluginView(list), 9, TVX_FIELD_INTEGER, 1));
    EXPECT_EQ(kOk, SetFieldValue(PluginView(list), 3, TVX_FIELD_INTEGER, 30));  // replacing needs no memory
    // Ends the forced failure. The checks in between are EXPECTs, which don't leave the test, so
    // this line is reached even when one fails.
    MemFailAfter(-1);
    EXPECT_EQ(4, list.count);
    EXPECT_EQ(30u, list.Find(3)->value);
}

// The real test plug-in, handed the host's functions when it was loaded,
// decodes a page into a page's own buffers and adds 'BPP ' and 'COMP' to a
// field list that was already full.
TEST(PluginFieldList, TestPluginAddsFieldsWhileDecoding) {
    FormatPlugin* plugin = LoadPluginFile(tvxtest::TestPluginFile("fmt_test").c_str());
    ASSERT_NE(nullptr, plugin);
    TestPage source = MakeTestPage(2, 3, 2, 40);
    source.colours = {0x00112233u, 0x00445566u};
    source.fixFlags = 0x12;
    source.compression = 5;
    // The page under test comes second, at index 1, so a decoder that always took the first page
    // would be noticed.
    const std::string file = TestFile("TPG1", {MakeTestPage(1, 1, 1), source});

    MemoryStream stream;
    stream.Set(file.data(), static_cast<std::int32_t>(file.size()));
    ProgressMeter meter;  // started, as the host starts it before decoding
    meter.Start(nullptr, 1);
    StreamFunctions functions = stream.Functions(&meter);
    FormatInterface instance = plugin->CreateInterface(0, 1, &functions);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(2, plugin->GetPagesCount(instance));
    PageInfo info{};
    ASSERT_EQ(0, plugin->GetPageInfo(instance, 1, &info));
    EXPECT_EQ(3u, info.width);
    EXPECT_EQ(2u, info.height);
    EXPECT_EQ(2u, info.pixelFormat);

    Page page;
    page.SetShape(static_cast<std::int32_t>(info.pixelFormat), 3, 2);
    ASSERT_EQ(kOk, AllocatePixels(page));
    // Fills the 4 starting places, so the plug-in's first new field makes the host grow the array
    // during decoding.
    for (std::uint32_t tag = 1; tag <= 4; ++tag) ASSERT_EQ(kOk, page.fields.SetInteger(tag, tag));
    // A value the decoder would not produce, so the check for 0x12 proves the word was written.
    std::uint32_t flags = 99;
    ASSERT_EQ(0, plugin->DecodePage(instance, 1, page.bits, page.colours, &page.header.clrUsed,
                                    PluginView(page.fields), &flags));
    EXPECT_EQ(0x12u, flags);
    EXPECT_EQ(2u, page.header.clrUsed);
    // Blue is the low byte of a colour word and red the third: 0x00112233 gives blue 0x33,
    // 0x00445566 gives red 0x44.
    EXPECT_EQ(0x33, page.colours[0].blue);
    EXPECT_EQ(0x44, page.colours[1].red);
    EXPECT_EQ(0, std::memcmp(source.rows.data(), page.bits, source.rows.size()));
    // Four fields set here plus the plug-in's two.
    EXPECT_EQ(6, page.fields.count);
    ASSERT_NE(nullptr, page.fields.Find(kTagBpp));
    EXPECT_EQ(8u, page.fields.Find(kTagBpp)->value);
    ASSERT_NE(nullptr, page.fields.Find(kTagComp));
    EXPECT_EQ(5u, page.fields.Find(kTagComp)->value);

    // A bad page index still clears the flags word first.
    flags = 99;
    // Two pages make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_EQ(FmtBadPage, plugin->DecodePage(instance, 2, page.bits, page.colours, &page.header.clrUsed, nullptr,
                                             &flags));
    EXPECT_EQ(0u, flags);
    // The instance goes before the plug-in is unloaded, because destroying it runs the plug-in's
    // own code.
    EXPECT_EQ(0, plugin->DestroyInterface(instance));
    UnloadPlugin(plugin);
}
