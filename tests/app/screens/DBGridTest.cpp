// The grid follows the table's cursor: at once when it moves, once at the end of a run of
// posted rows (each post moves it, and following each would lay the whole grid out again).
#include "app/screens/DBGrid.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

TEST(DBGrid, FollowsTheCursorAtOnceAndARunOfPostsOnceItIsIn) {
    MemTable t;
    t.addField("ID", FieldType::Integer);
    t.createDataSet();
    DBGrid grid(&t);
    grid.show();
    auto post = [&](int id) {
        t.append();
        t["ID"].setInteger(id);
        t.post();
    };
    for (int id = 1; id <= 50; ++id) post(id);
    EXPECT_EQ(grid.model()->rowCount(), 50);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 49);  // the last posted row is current

    t.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    ASSERT_TRUE(t.locate("ID", 20));
    EXPECT_EQ(grid.currentIndex().row(), 19);

    post(51);
    t.setRecNo(3);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    t.last();
    EXPECT_EQ(grid.currentIndex().row(), 50);  // at once again after the run

    {
        MemTableUpdate batch(t);
        t.emptyDataSet();
        for (int id = 1; id <= 10; ++id) post(id);
        t.setRecNo(4);
    }
    EXPECT_EQ(grid.model()->rowCount(), 10);
    EXPECT_EQ(grid.currentIndex().row(), 3);
}

}  // namespace
