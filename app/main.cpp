#include "program.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DUVRA"));
  duvra::app::Program program;
  // The command line may name a drawing to open.
  const QStringList arguments = QApplication::arguments();
  program.show(arguments.size() > 1 ? arguments.at(1) : QString());
  return application.exec();
}
