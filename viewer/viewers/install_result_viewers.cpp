// Installing the table and text viewers as the export's result viewers.
#include "viewer/viewers/install_result_viewers.h"

#include <QFileInfo>

#include "platform/office/document_opener.h"
#include "platform/vcl/exception_handler.h"
#include "services/gui/shell_open.h"
#include "viewer/tablesaver/result_viewers.h"
#include "viewer/viewers/see_doc_form.h"
#include "viewer/viewers/see_table_form.h"

namespace tabulon::viewer {

void InstallResultViewers() {
  TResultViewers viewers;
  viewers.show_table = [](const QString& file_name) {
    // A shown form frees itself when closed; one that failed goes now.
    auto* form = new TSeeTableForm(nullptr);
    if (!form->SetTable(file_name)) delete form;
  };
  viewers.show_text = [](const QString& file_name) {
    auto* form = new TSeeDocForm(nullptr);  // visible at once; frees itself when closed
    form->SetFileName(file_name);
    vcl::RunGuarded([form] { form->SpButtonOpenClick(); });
  };
  SetResultViewers(std::move(viewers));
  office::SetDocumentOpener([](const QString& file_name) {
    (void)services::ShellOpenFile(file_name, QString(), QFileInfo(file_name).absolutePath());
  });
}

}  // namespace tabulon::viewer
