#include "TolvinApp.h"

int main(int argc, char *argv[]) {
    TolvinApp app(argc, argv);
    app.launch();
    return app.exec();
}
