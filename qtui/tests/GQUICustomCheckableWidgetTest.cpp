/*
 * Checks a row widget whose check box governs the widgets behind it: they are enabled only while
 * the box is fully ticked, labels stay enabled, and left clicks on the label or the free area
 * toggle the box. The fixture builds and shows a complete row with an unticked box for each case.
 * One case works without the fixture, because it needs a row that has no box.
 */
#include "qtui/widgets/GQUICustomCheckableWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QTest>

namespace
{
// The clean-up row of a preferences window: box, number field, unit label.
class GQUICustomCheckableWidgetTest : public ::testing::Test
{
protected:
    // The box goes in first, since a row without one takes no widgets. The row is shown and waited
    // for so that the layout has placed everything before a case clicks at a position.
    GQUICustomCheckableWidgetTest()
    {
        mRow.SetCheckBox(mBox);
        mRow.AddWidget(mField);
        mRow.AddWidget(mUnit);
        mRow.resize(400, 40);
        mRow.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&mRow));
    }

    GQUICustomCheckableWidget mRow;
    // The row becomes the parent of these widgets through its layout and deletes them.
    QCheckBox* mBox = new QCheckBox(QStringLiteral("Clean every"));
    QLineEdit* mField = new QLineEdit(QStringLiteral("24"));
    QLabel* mUnit = new QLabel(QStringLiteral("hours"));
};
} // namespace

TEST_F(GQUICustomCheckableWidgetTest, TickingEnablesDependentsButNotLabels)
{
    EXPECT_FALSE(mField->isEnabled());
    EXPECT_TRUE(mUnit->isEnabled());
    mBox->setChecked(true);
    EXPECT_TRUE(mField->isEnabled());
    mBox->setChecked(false);
    EXPECT_FALSE(mField->isEnabled());
    // Disabling the field must not lose what was typed.
    EXPECT_EQ(mField->text(), QStringLiteral("24"));
    EXPECT_TRUE(mUnit->isEnabled());
    // A widget added to a ticked row starts enabled.
    mBox->setChecked(true);
    QLineEdit* later = new QLineEdit;
    mRow.AddWidget(later);
    EXPECT_TRUE(later->isEnabled());
}

TEST_F(GQUICustomCheckableWidgetTest, PartiallyCheckedDisables)
{
    mBox->setTristate(true);
    mBox->setCheckState(Qt::Checked);
    EXPECT_TRUE(mField->isEnabled());
    // A half-ticked box counts as off, although its state is not Unchecked.
    mBox->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(mField->isEnabled());
}

TEST_F(GQUICustomCheckableWidgetTest, WidgetsLineUpBeforeTheStretch)
{
    auto* layout = qobject_cast<QHBoxLayout*>(mRow.layout());
    ASSERT_NE(layout, nullptr);
    // Three widgets and the closing stretch make four items.
    ASSERT_EQ(layout->count(), 4);
    EXPECT_EQ(layout->itemAt(0)->widget(), mBox);
    EXPECT_EQ(layout->itemAt(1)->widget(), mField);
    EXPECT_EQ(layout->itemAt(2)->widget(), mUnit);
    EXPECT_NE(layout->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST_F(GQUICustomCheckableWidgetTest, SecondCheckBoxIsIgnored)
{
    // Made as a child of the row, so it is deleted with it even though the row does not adopt it
    // as its box.
    QCheckBox* second = new QCheckBox(&mRow);
    mRow.SetCheckBox(second);
    EXPECT_EQ(mRow.GetCheckBox(), mBox);
    // Ticking the ignored box must not reach the dependents.
    second->setChecked(true);
    EXPECT_FALSE(mField->isEnabled());
}

TEST(GQUICustomCheckableWidgetAloneTest, NothingIsAddedBeforeTheCheckBox)
{
    GQUICustomCheckableWidget row;
    QLineEdit field(QStringLiteral("x"));
    row.AddWidget(&field);
    // The one item is the stretch; the field was not added.
    EXPECT_EQ(row.layout()->count(), 1);
    EXPECT_TRUE(field.isEnabled());
    // A press on a row without a box changes nothing.
    row.resize(100, 20);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(50, 10));
}

TEST_F(GQUICustomCheckableWidgetTest, LeftClicksOnFreeAreaAndLabelToggle)
{
    // Five pixels from the right edge, at half height: (395, 20) in a row of 400 by 40, which lies
    // in the stretch.
    const QPoint freeArea(mRow.width() - 5, mRow.height() / 2);
    QTest::mouseClick(&mRow, Qt::LeftButton, {}, freeArea);
    EXPECT_TRUE(mBox->isChecked());
    EXPECT_TRUE(mField->isEnabled());
    QTest::mouseClick(mUnit, Qt::LeftButton, {}, mUnit->rect().center());
    EXPECT_FALSE(mBox->isChecked());
    QTest::mouseClick(&mRow, Qt::RightButton, {}, freeArea);
    EXPECT_FALSE(mBox->isChecked());
    // Ticked first, so that a click wrongly passed on by the field would show as an unticked box.
    mBox->setChecked(true);
    QTest::mouseClick(mField, Qt::LeftButton, {}, mField->rect().center());
    EXPECT_TRUE(mBox->isChecked());
}
