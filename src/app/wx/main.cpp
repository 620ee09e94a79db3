// tarnwick: the dialog.
#include "app/wx/quandel_app.h"

wxIMPLEMENT_APP(CQuandelApp);
