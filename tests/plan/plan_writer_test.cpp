// The record writer: the model gathered from the records and stations,
// what the host adds, the files written at Finish or the failure naming
// them, and a large job kept in marks.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plan/mark_store.h"
#include "plan/plan_view.h"
#include "plan/plan_writer.h"
#include "plan/setup_store.h"
#include "tests/plan/plan_test_support.h"
#include "tests/temporary_folder.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

using namespace plan_test;

// The record starts zeroed, and snprintf cuts a name that is too long and still ends it with a
// null. The names are copied, so the arguments may be temporaries.
ImpPolData Record(const char* station, const char* point)
{
    ImpPolData record{};
    std::snprintf(record.StaName, sizeof record.StaName, "%s", station);
    std::snprintf(record.StaCode, sizeof record.StaCode, "TP");
    std::snprintf(record.PtName, sizeof record.PtName, "%s", point);
    record.HorizDist = 12.5;
    return record;
}

TEST(PlanWriterTest, GathersStationsAndPointsAsTheyArrive)
{
    // Neither output has a file here. The test reads the gathered model and does not call Finish.
    PlanWriter writer({}, {});
    const PointCoordinates located{true, 1.0, 2.0, 3.0};
    const PointCoordinates unknown{};
    const ImpPolData a1 = Record("A", "1"), a2 = Record("A", "2"), b3 = Record("B", "3"),
                     a4 = Record("A", "4");
    writer.Write({a1, "KERB", located});
    writer.Write({a2, "TRE", located});
    // Station comes after the records of its setup, and brings the code and the mark that the
    // model then shows for it.
    writer.Station({"A", "BM", {true, 10.0, 20.0, 30.0}});
    writer.Write({b3, "", unknown});
    writer.Station({"B", "TP", unknown});
    writer.Station({"X", "", unknown});  // a station without records
    writer.Write({a4, "EP", located});   // A set up a second time
    writer.Station({"A", "BM", {true, 10.0, 20.0, 30.0}});
    // A has two setups by now. The backsight goes to the later one, stations[3], while the point
    // it flags is "2", which was recorded in the first setup.
    writer.MarkBacksight("A", "2");

    const PlanModel& model = writer.Model();
    // Four, not three: setting up A again adds a setup in the order of arrival and is not merged
    // with the first.
    ASSERT_EQ(model.stations.size(), 4u);
    EXPECT_EQ(model.stations[0].name, "A");
    EXPECT_EQ(model.stations[0].code, "BM");
    EXPECT_TRUE(model.stations[0].mark.known);
    EXPECT_DOUBLE_EQ(model.stations[0].mark.northing, 20.0);
    EXPECT_EQ(model.stations[1].name, "B");
    EXPECT_FALSE(model.stations[1].mark.known);
    EXPECT_EQ(model.stations[2].name, "X");
    EXPECT_EQ(model.stations[3].name, "A");
    EXPECT_EQ(model.stations[3].backsights, std::vector<std::string>{"2"});
    EXPECT_TRUE(model.stations[0].backsights.empty());
    ASSERT_EQ(model.points.size(), 4u);
    EXPECT_EQ(model.points[1].name, "2");
    EXPECT_EQ(model.points[1].code, "TRE");
    EXPECT_TRUE(model.points[1].backsight);
    EXPECT_FALSE(model.points[0].backsight);
    EXPECT_DOUBLE_EQ(model.points[1].at.easting, 1.0);
    EXPECT_DOUBLE_EQ(model.points[1].observation.horizDist, 12.5);
    EXPECT_FALSE(model.points[2].at.known);
    EXPECT_EQ(model.points[3].station, "A");
}

TEST(PlanWriterTest, TheHostAddsWhatTheRecordsDoNotCarry)
{
    PlanWriter writer({}, {});
    const ImpPolData a1 = Record("A", "1"), b2 = Record("B", "2");
    writer.Write({a1, "", {}});
    writer.Station({"A", "BM", {}});
    writer.Write({b2, "", {}});
    writer.Station({"B", "TP", {}});
    PlanStationSurvey survey;
    survey.backsightCount = 3;
    survey.source = "control";
    writer.SetStationSurvey("A", survey);
    // C becomes stations[2], which is why index 3 is the first one past the end in the call below.
    writer.SetStationSurvey("C", survey);  // no such station yet: a new one
    // Stations and points are addressed by their place in the order of arrival, so 1 is B.
    writer.SetStationMark(1, {true, 7.0, 8.0, 9.0});
    writer.SetStationMark(3, {true, 1.0, 1.0, 1.0});      // past the stations: left alone
    writer.SetPointCoordinates(0, {true, 4.0, 5.0, 6.0});
    writer.SetPointCoordinates(2, {true, 1.0, 1.0, 1.0});  // past the kept points: left alone

    const PlanModel& model = writer.Model();
    ASSERT_EQ(model.stations.size(), 3u);
    EXPECT_EQ(model.stations[0].survey.backsightCount, 3);
    EXPECT_EQ(model.stations[0].survey.source, "control");
    // B was given no survey and must still have the default, so the one set for A has not spread
    // to it.
    EXPECT_EQ(model.stations[1].survey.backsightCount, 0);
    EXPECT_EQ(model.stations[2].name, "C");
    EXPECT_EQ(model.stations[2].survey.source, "control");
    EXPECT_FALSE(model.stations[0].mark.known);
    EXPECT_DOUBLE_EQ(model.stations[1].mark.easting, 7.0);
    EXPECT_FALSE(model.stations[2].mark.known);
    ASSERT_EQ(model.points.size(), 2u);
    EXPECT_DOUBLE_EQ(model.points[0].at.height, 6.0);
    EXPECT_FALSE(model.points[1].at.known);
}

std::string ReadBack(std::FILE* file)
{
    // A stream open for update needs a reposition between writing and reading, and the text is
    // wanted from its start.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    // fread may fill only part of the buffer, so just the n bytes it returned are appended. A
    // return of 0, at the end or on an error, stops the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

TEST(PlanWriterTest, FinishWritesThePlanAndThePage)
{
    std::FILE* plot = std::tmpfile();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(report, nullptr);
    PlanWriter writer({plot, "plan.svg"}, {report, "report.html"});
    const ImpPolData record = Record("A", "1");
    writer.Write({record, "KERB", {true, 5.0, 6.0, 7.0}});
    writer.Station({"A", "BM", {true, 0.0, 0.0, 0.0}});
    writer.AddDiagnostic("d.txt:3: warning: a cut block");
    // The streams belong to the caller: they are still open after Finish, and the test reads and
    // closes them itself.
    writer.Finish();
    const std::string svg = ReadBack(plot);
    const std::string page = ReadBack(report);
    std::fclose(plot);
    std::fclose(report);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the XML declaration.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(OfClass(svg, "point").size(), 1u);
    EXPECT_NE(page.find("d.txt:3: warning: a cut block"), std::string::npos);
    EXPECT_NE(page.find("<table id=\"stations\">"), std::string::npos);
}

TEST(PlanWriterTest, OutputThatCannotBeWrittenFailsNamingIt)
{
    // This device opens like a file, but writes to it fail for lack of space. A short plan may sit
    // in the stream's buffer until it is flushed, so Finish has to see the result of the flush as
    // well as of the writes.
    std::FILE* full = std::fopen("/dev/full", "wb");
    // The device is a Linux one. Where it does not open, the test is skipped, not failed.
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    PlanWriter writer({full, "plan.svg"}, {});
    const ImpPolData record = Record("A", "1");
    writer.Write({record, "", {true, 5.0, 6.0, 7.0}});
    try {
        writer.Finish();
        // Reached only if Finish returns. Without this line the test would pass when no error is
        // reported.
        ADD_FAILURE() << "Finish wrote to a full device";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_NE(failure.message.find("cannot write 'plan.svg'"), std::string::npos);
    }
    std::fclose(full);
}

TEST(MarkStoreTest, GivesBackEveryMarkInOrderPastItsBuffer)
{
    MarkStore store;
    // More than two full buffers and a remainder of five, so both the marks moved out of memory
    // and those still in it are visited.
    const std::size_t count = 2 * kMarksInMemory + 5;
    const auto fill = [&store](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            PlanMark mark;
            // The values follow from the index, so a visit can check them without a second list:
            // mark 9 has easting 9 and code 2.
            mark.easting = static_cast<double>(i);
            mark.code = static_cast<std::uint32_t>(i % 7);
            store.Add(mark);
        }
    };
    const auto check = [&store](std::size_t expected) {
        std::size_t next = 0;
        bool inOrder = true;
        store.Visit([&](const PlanMark& mark) {
            // Once false, `inOrder` stays false, but `next` goes on counting. A wrong mark and a
            // wrong number of marks therefore show as separate failures.
            inOrder = inOrder && mark.easting == static_cast<double>(next) && mark.code == next % 7;
            ++next;
        });
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(next, expected);
    };
    fill(0, count);
    EXPECT_EQ(store.Count(), count);
    check(count);
    check(count);  // a second visit sees the same
    // The new marks carry on the numbering from `count`, so the check below can run through old
    // and new as one sequence.
    fill(count, count + kMarksInMemory);  // adding after a visit goes on at the end
    check(count + kMarksInMemory);
}

TEST(SetupStoreTest, GivesBackEverySetupPastItsBufferInEitherOrder)
{
    SetupStore store;
    const std::size_t count = 2 * kSetupsInMemory + 5;
    for (std::size_t i = 0; i < count; ++i) {
        PlanSetup setup;
        // Every third setup goes in with an unknown mark but with numbers in it. Setup 3 has
        // easting 3 here and must come back as a default PointCoordinates.
        setup.SetMark({i % 3 != 0, static_cast<double>(i), -static_cast<double>(i), 0.0});
        std::snprintf(setup.name, sizeof setup.name, "S%zu", i);
        store.Add(setup);
    }
    // A later mark in the file, read back once before and once after, and
    // one in the buffer.
    EXPECT_EQ(store.At(7).Name(), "S7");
    store.SetMark(7, {true, 70.5, 71.5, 0.0});
    // This takes a mark away: the setup must come back unknown, without the 1.0, 1.0 passed in
    // here.
    store.SetMark(kSetupsReadAtOnce + 1, {false, 1.0, 1.0, 0.0});
    // The last setup is among the five added after two buffers' worth, so this changes one that is
    // still in memory.
    store.SetMark(count - 1, {true, 90.5, 91.5, 0.0});
    ASSERT_EQ(store.Count(), count);
    // The three changed setups are tested before the rule of three, because the later mark has to
    // win over whatever the setup went in with.
    const auto expected = [count](std::size_t i) {
        if (i == 7) return PointCoordinates{true, 70.5, 71.5, 0.0};
        if (i == kSetupsReadAtOnce + 1) return PointCoordinates{};
        if (i == count - 1) return PointCoordinates{true, 90.5, 91.5, 0.0};
        if (i % 3 == 0) return PointCoordinates{};
        return PointCoordinates{true, static_cast<double>(i), -static_cast<double>(i), 0.0};
    };
    const auto same = [&](std::size_t i) {
        // The reference is used up before the next call of At, so the check does not rely on it
        // staying valid when another setup is read.
        const PlanSetup& setup = store.At(i);
        const PointCoordinates mark = setup.Mark();
        const PointCoordinates want = expected(i);
        return setup.Name() == "S" + std::to_string(i) && mark.known == want.known &&
               mark.easting == want.easting && mark.northing == want.northing;
    };
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) wrong += same(i) ? 0 : 1;
    // `i-- > 0` compares first and then counts down, so the body runs from count - 1 to 0 and the
    // unsigned index does not wrap inside it. Going backwards asks for the setups against the
    // order in which they were added.
    for (std::size_t i = count; i-- > 0;) wrong += same(i) ? 0 : 1;
    EXPECT_EQ(wrong, 0u);
}

#if !defined(_WIN32)
// A temporary file that cannot be made ends the run: the store's words
// first, then the folder and the system's reason (TMPDIR: the folder).
TEST(PlanStoresTest, SayWhenTheyCannotMakeTheirTemporaryFile)
{
    // Has to stay in scope for all the cases, as the stores ask for their temporary file while
    // `fill` runs.
    const TemporaryFolderSet missing(kMissingTemporaryFolder);
    const struct {
        const char* words;
        std::function<void()> fill;  // one more than the store's buffer
    } cases[] = {
        {"cannot keep the plan's points",
         [] {
             MarkStore store;
             // `<=` adds the one mark more than the buffer holds that forces the file to be made.
             for (std::size_t i = 0; i <= kMarksInMemory; ++i) store.Add(PlanMark{});
         }},
        {"cannot keep the plan's stations",
         [] {
             SetupStore store;
             for (std::size_t i = 0; i <= kSetupsInMemory; ++i) store.Add(PlanSetup{});
         }},
    };
    for (const auto& c : cases) {
        try {
            c.fill();
            ADD_FAILURE() << "no failure: " << c.words;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind, ErrorKind::Io);
            // The whole message is compared, including the system's text for a missing folder.
            EXPECT_EQ(failure.message, std::string(c.words) +
                                           ": cannot create a temporary file in "
                                           "/nonexistent-r326-folder: No such file or directory");
        }
    }
}
#endif

// A job of more setups than the writer keeps whole (past its store's
// buffer twice, so most lie in the temporary file), with names set up again
// and stations without coordinates: drawn and listed the same bytes as the
// model holding every setup whole. With one record a setup it is drawn
// point by point (sights from the first located setup of each name), with
// three as a large job (its backsights through the setups' names).
class SetupsPastTheKept : public ::testing::TestWithParam<int> {};

TEST_P(SetupsPastTheKept, AreDrawnAndListedAsWhenKeptWhole)
{
    const int recordsPerSetup = GetParam();
    // This comes to 9,199 setups, the number the page shows below. With 1,500 names that is six
    // full rounds and 199 more, so S0 to S198 are set up seven times and the others six.
    const std::size_t setups = kKeptStations + 2 * kSetupsInMemory + 7;
    const std::size_t names = 1500;
    // The mark of a station name; every eleventh has none.
    const auto markOf = [](std::size_t n) {
        // The names lie on a grid 25 units apart with 40 to a row: name 196 is in column 36 of row
        // 4, at 900,100. Names 0, 11, 22 and so on are unknown.
        return PointCoordinates{n % 11 != 0, 25.0 * static_cast<double>(n % 40),
                                25.0 * static_cast<double>(n / 40), 3.0};
    };
    PlanWriter writer({}, {});
    PlanModel whole;
    for (std::size_t i = 0; i < setups; ++i) {
        const std::size_t n = i % names;
        const std::string name = "S" + std::to_string(n);
        const PointCoordinates mark = markOf(n);
        for (int r = 0; r < recordsPerSetup; ++r) {
            // The point's name depends on the station's name and not on the setup, so P196.0 is
            // recorded again in each of the seven setups of S196.
            const std::string point = "P" + std::to_string(n) + "." + std::to_string(r);
            const ImpPolData record = Record(name.c_str(), point.c_str());
            // The points lie 1, 2 and 3 units east of their station. They take over its `known`,
            // so a station without coordinates has points without them.
            writer.Write({record, "KERB", {mark.known, mark.easting + r + 1.0, mark.northing, 1.0}});
        }
        writer.Station({name, "TP", mark});
        PlanStation station;
        station.name = name;
        station.code = "TP";
        station.mark = mark;
        whole.stations.push_back(station);
    }
    // A later mark for a setup in the file and one in the buffer, and a
    // backsight of a station past the kept ones.
    for (const std::size_t index : {kKeptStations + 5, setups - 2}) {
        // Off the grid, to the south-west of it. The part from the index sets the two moved setups
        // apart: index 9197 leaves 6 and gets northing -36.
        const PointCoordinates moved{true, -40.0, -30.0 - static_cast<double>(index % 7), 0.0};
        writer.SetStationMark(index, moved);
        whole.stations[index].mark = moved;
    }
    const std::string late = "S" + std::to_string((setups - 3) % names);  // S196, set up 7 times
    writer.MarkBacksight(late, "P196.0");
    writer.Finish();  // no files: gathers a large job's marks
    const PlanModel& model = writer.Model();
    // The model's own list stops at the kept stations. SetupCount and SetupName also reach those
    // in the store.
    ASSERT_EQ(model.stations.size(), kKeptStations);
    ASSERT_EQ(SetupCount(model), setups);
    EXPECT_EQ(SetupName(model, kKeptStations + 5), "S" + std::to_string((kKeptStations + 5) % names));

    // The model with every setup whole: the writer's, its setups copied.
    const std::vector<PlanStation> all = whole.stations;
    // The order matters: the stations were saved above because this assignment replaces them along
    // with the rest. Clearing `setups` then leaves the full vector as the one source of stations,
    // and the backsight is put on the last S196, where the writer has it.
    whole = model;
    whole.stations = all;
    whole.setups = nullptr;
    whole.stations[setups - 3].backsights = {"P196.0"};
    std::string svg, kept, page, keptPage;
    WritePlanSvg(model, PlanEmbedding::File, svg);
    WritePlanSvg(whole, PlanEmbedding::File, kept);
    WriteHtmlReport(model, page);
    WriteHtmlReport(whole, keptPage);
    EXPECT_EQ(svg.size(), kept.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both documents. The sizes above
    // give a first hint instead.
    EXPECT_TRUE(svg == kept);
    EXPECT_TRUE(page == keptPage);
    EXPECT_NE(svg.find(">8004 stations under others, not drawn<"), std::string::npos);
    const std::size_t backsights = svg.find("class=\"backsights\"");
    // Seven lines, one for each setup of S196, though the backsight was marked once. The cut at
    // the first `</g>` keeps lines of other groups out of the count.
    EXPECT_EQ(Count(svg.substr(backsights, svg.find("</g>", backsights) - backsights), "<line"), 7u);
    EXPECT_NE(page.find("Stations 1 to 1,000 of 9,199;"), std::string::npos);
}

// One record a setup makes 9,199 records, below the 10,000 that are kept, and three make 27,597,
// well past them. The two values thus take the two ways of drawing.
INSTANTIATE_TEST_SUITE_P(PlanWriterTest, SetupsPastTheKept, ::testing::Values(1, 3));

TEST(PlanWriterTest, LargeJobKeepsTheFirstRecordsAndDrawsEveryPoint)
{
    std::FILE* plot = std::tmpfile();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(report, nullptr);
    PlanWriter writer({plot, "plan.svg"}, {report, "report.html"});
    // 10,005 records, five more than are kept.
    const std::size_t count = kKeptRecords + 5;
    for (std::size_t i = 0; i < count; ++i) {
        const ImpPolData record = Record("A", ("P" + std::to_string(i)).c_str());
        // Even indices get KERB, 5,003 of them from 0 to 10004, which the legend text below must
        // show. The points fill rows of 100, so the last one lies at 4,100.
        writer.Write({record, i % 2 == 0 ? "KERB" : "TRE",
                      {true, static_cast<double>(i % 100), static_cast<double>(i / 100), 1.0}});
    }
    writer.Station({"A", "BM", {true, 50.0, 50.0, 0.0}});
    // P10002 is not in the model's list of points, so its name has to be found by another way than
    // through Model().
    const std::string late = "P" + std::to_string(kKeptRecords + 2);  // past the kept records
    writer.MarkBacksight("A", late);
    for (std::size_t i = 0; i < count; ++i) writer.AddCheck("a.txt: warning: check " + std::to_string(i));
    // Checked before Finish: the limits hold while records arrive, and are not a cut made at the
    // end.
    EXPECT_EQ(writer.Model().points.size(), kKeptRecords);
    EXPECT_EQ(writer.Model().checks.size(), kKeptRecords);
    writer.Finish();
    const std::string svg = ReadBack(plot);
    const std::string page = ReadBack(report);
    std::fclose(plot);
    std::fclose(report);
    EXPECT_NE(svg.find(Counted(count, "point") + ", 1 station drawn"), std::string::npos);
    // In a large job the ordinary points get no element of their own. The one left is the late
    // backsight, which keeps its name.
    EXPECT_EQ(Count(svg, "class=\"point\""), 1u);
    EXPECT_NE(svg.find("class=\"point\" data-name=\"" + late + "\""), std::string::npos);
    EXPECT_NE(svg.find(">KERB (5003)</text>"), std::string::npos);
    EXPECT_EQ(Count(page, "<tr><td class=\"n\">"), kKeptRecords);
    EXPECT_NE(page.find("Records 1 to 10,000 of 10,005; the full list is in the record output."),
              std::string::npos);
    EXPECT_EQ(Count(page, "<li>a.txt: warning: check "), kKeptRecords);
    // Checks are numbered from 0, so 9999 is the last of the 10,000 kept, and the list must close
    // right after it.
    EXPECT_NE(page.find("<li>a.txt: warning: check 9999</li>\n</ul>\n"
                        "<p class=\"more\">Checks 1 to 10,000 of 10,005 that warned.</p>"),
              std::string::npos);
    EXPECT_NE(page.find("1 stations, 10,005 points, 10,005 with coordinates."), std::string::npos);
}

}  // namespace

}  // namespace r326
