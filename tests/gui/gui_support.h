// Helpers of the GUI tests: a recorder in place of the dialogs' message boxes, lookups of
// controls by their identifiers, and screenshots into build/screenshots/.
#pragma once

#include <QDir>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixmill/front/dialogs/option_dialogs.h"
#include "pixmill/front/options.h"

namespace pixmill::testing {

struct ShownMessage {
    std::string caption;
    std::string text;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RestoreLoadValues();
        dialogs::SetMessageBoxHandler([this](QWidget*, const QString& caption, const QString& text) {
            messages.push_back({caption.toStdString(), text.toStdString()});
        });
    }
    void TearDown() override {
        dialogs::SetMessageBoxHandler({});
        RestoreLoadValues();
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const ShownMessage& m : messages) out.push_back(m.text);
        return out;
    }

    std::vector<ShownMessage> messages;
};

template <typename T = QWidget>
T* Control(QWidget* dialog, int id) {
    T* control = dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

inline void SetField(QWidget* dialog, int id, const QString& text) {
    if (QLineEdit* edit = Control<QLineEdit>(dialog, id)) edit->setText(text);
}

inline std::string FieldText(QWidget* dialog, int id) {
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    return edit ? edit->text().toStdString() : std::string();
}

// Saves what the widget shows as <name>.png under build/screenshots/.
void SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace pixmill::testing
