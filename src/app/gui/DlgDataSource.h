#pragma once

#include <QWidget>

#include "app/gui/SheetServices.h"
#include "download/ServiceSettings.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corvane {

// The settings sheet's Data Source page: live quotes, the demo history or
// the user's own service, and a Test that asks the chosen source for one
// known symbol; and how many requests a download keeps in flight.
class DlgDataSource : public QWidget {
    Q_OBJECT

public:
    explicit DlgDataSource(SheetServices services, QWidget* parent = nullptr);

    // Writes the choice and, when it changed, makes it take effect.
    void Apply();
    DataSourceChoice Choice() const;

Q_SIGNALS:
    void Changed();

private:
    void UpdateEnabling();
    void OnTest();

    SheetServices services_;
    QButtonGroup* source_;
    QLineEdit* ownUrl_;
    QPushButton* test_;
    QLabel* testResult_;
    QSpinBox* requestsInFlight_;
};

}  // namespace corvane
