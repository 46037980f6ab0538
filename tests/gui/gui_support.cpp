/*
 * Shows the widget, lets pending events run, grabs it and saves it as a PNG into the screenshots
 * directory.
 */
#include "tests/gui/gui_support.h"

#include <QApplication>
#include <QPixmap>

namespace pixmill::testing {

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = QStringLiteral(PIXMILL_SCREENSHOTS);
    ASSERT_TRUE(QDir().mkpath(dir));
    widget->show();
    // Pending show and layout events are handled first, so the grab sees the laid-out widget.
    QApplication::processEvents();
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace pixmill::testing
