// Shows the error box of a failed user addition through the layer's
// user-message handler and exits 0 once the user has closed it. Driven from
// outside on a real X server by error_box_driver.py.
#include "qtui/core/GQUIFramework.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/core/GUserMessage.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    GBasicFramework foundation;
    GQUIFramework::Initialize();
    QTimer::singleShot(0, &application,
                       []
                       {
                           GUserMessage::GetInstance()->Error(GString("Could not add user"),
                                                              GString("The user exists already."));
                           QCoreApplication::exit(0);
                       });
    const int result = QApplication::exec();
    GQUIFramework::Terminate();
    GUserMessage::SetInstance(nullptr);
    return result;
}
