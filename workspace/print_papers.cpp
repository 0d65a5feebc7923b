#include "print_papers.h"

#include "call_outcome.h"
#include "cbusinesspublic.h"
#include "csysmgntpublic.h"
#include "gui_message.h"
#include "printers.h"
#include "report_printer.h"
#include "report_template.h"
#include "wait_box.h"
#include "zpd_client.h"

bool EnsurePrinter(std::string* printerName) {
  const std::string configured = GetDefaultPrinterName();
  std::string name = configured;
  bool noticeDue = true;
  while (!CheckPrinter(name)) {
    if (noticeDue) ShowGUIMessage("当前配置打印机[%s]无效,请您重新选择打印机!", "打印机无效", 16, name);
    std::string chosen = name;
    if (zpgui::PrinterSetupDialog(&chosen)) {
      name = chosen;
      noticeDue = true;
      continue;
    }
    if (ShowGUIMessage("警告：您确认放弃打印报表吗?放弃之后将无法重新打印!", "确认操作", 292) == 6) return false;
    noticeDue = false;
  }
  if (name != configured) SetDefaultPrinterName(name);
  if (printerName) *printerName = name;
  return true;
}

bool PrintTemplate(QWidget* owner, const std::string& templatePath, const zp::report::RecordTable& table,
                   bool preview) {
  if (!owner) return false;
  zp::report::ReportTemplate layout;
  if (!zp::report::loadTemplate(templatePath, layout, nullptr)) return false;
  if (preview) return zp::report::printReport(templatePath, table, std::string(), true);
  std::string printer;
  if (!EnsurePrinter(&printer)) return false;
  if (!zp::report::printReport(templatePath, table, printer, false)) return false;
  if (templatePath.find("publicBusiSoVoucher.rmf") != std::string::npos) {
    while (ShowGUIMessage("是否打印成功？", "提示", 52) == 7) {
      if (!zp::report::printReport(templatePath, table, printer, false)) return false;
    }
  }
  return true;
}

namespace {

// A paper whose data could not be prepared: the order is submitted all the
// same, so the operator learns its number and may try again. True when the
// operator wants to try again.
bool AskToPrepareAgain(const char* paper, const MPublicDef::SSoResultInfo& result, const CBSErrorMsg& error) {
  return ShowGUIMessage("业务已受理成功,业务流水号[%s]。\n%s打印数据准备失败:\n[%s]\n[%s]\n"
                        "是否重新准备并打印%s?选\"否\"将不打印%s,请记下业务流水号。",
                        "提示", 52, std::to_string(result.get_SO_NBR()), paper, error.text1, error.text2, paper,
                        paper) == 6;
}

// The print service's code for a failed store (zpserver's kPrintStore): the
// count's transaction was rolled back, its key not looked up.
constexpr std::int32_t kPrintStoreFailed = 3201;

constexpr const char* kCountConfirming = "发票打印次数回写结果未知，正在确认...";
constexpr const char* kCountFailed =
    "发票已打印,但发票信息打印次数回写失败!\n错误[%s]\n[%s]\n"
    "请不要重复打印发票;请记下业务流水号[%s],并与系统管理员联系更正打印次数。";
constexpr const char* kCountUnknown =
    "发票已打印,但没有收到后台的答复,发票信息打印次数可能没有回写!\n错误[%s]\n[%s]\n"
    "请不要重复打印发票;请记下业务流水号[%s],并与系统管理员联系核对打印次数。";

// Counts the invoice of `header` just printed. The write-back carries a key
// of its own, this invoice's: a reply lost after the server counted is asked
// again under it and answered with the count first given, never counted a
// second time. A failure is reported to the operator either way, saying
// that the invoice was printed and is not to be printed again.
void CountPrintedInvoice(CBusinessPublic& busiPublic, const MPublicDef::SSoInfo& header,
                         const CountConfirming& confirming) {
  const zpd_call_key_scope scope(zpd_new_call_key());
  int count = 0;
  if (busiPublic.SetSoPrint(header, count, 0, "", "")) return;
  std::int32_t r = busiPublic.LastError().code;
  // Refused outright (no server, a busy one, an ended session, an order
  // not counted here), nothing was counted; once a sending may have been
  // counted, only the server's answer for the key tells.
  const bool lost = ReplyLost(r);
  if (lost) {
    zpgui::WaitBox box(kCountConfirming);
    r = AskAgainWhileUnknown(
        r, [&] { return busiPublic.SetSoPrint(header, count, 0, "", "") ? 0 : busiPublic.LastError().code; },
        confirming.tries, confirming.pause, zpd_default_timeout(), kPrintStoreFailed);
    if (r == 0) return;
  }
  const CBSErrorMsg& e = busiPublic.LastError();
  ShowGUIMessage(lost && StillUnknown(r, kPrintStoreFailed) ? kCountUnknown : kCountFailed, "异常", 16, e.text2,
                 e.text1, std::to_string(header.get_SO_NBR()));
}

}  // namespace

bool PrintOrderPapers(QWidget* owner, const std::string& runPath, CBusinessPublic& busiPublic, const OrderPapers& order,
                      zp::report::RecordTable& cdsSoVoucher, zp::report::RecordTable& cdsBusiInvoice,
                      const CountConfirming& confirming) {
  bool allPrepared = true;
  if (ShowGUIMessage("是否打印回执...!", "提示", 36) == 6) {
    std::string memo;
    {
      CSysMgntPublic sysMgnt;
      if (sysMgnt.Init(0, 0, 0, 0, 0))
        sysMgnt.GetSysParaMaxValue(order.user.get_REGION_CODE(), 0, "GUI" + std::to_string(order.busiCode), memo);
    }
    memo += "\n";
    bool prepared = false;
    do {
      prepared = busiPublic.PrintDataGetSoVoucher(order.busiCode, order.verifyMode, order.user.get_PHONE_ID(),
                                                  order.soInfo, order.result, order.cust, order.agent, memo,
                                                  cdsSoVoucher);
    } while (!prepared && AskToPrepareAgain("回执", order.result, busiPublic.LastError()));
    if (!prepared) {
      allPrepared = false;
    } else if (!PrintTemplate(owner, runPath + "/print/publicBusiSoVoucher.rmf", cdsSoVoucher, false)) {
      ShowGUIMessage("回执打印失败...!", "提示", 64);
    }
  }
  if (!order.tickets.empty() && ShowGUIMessage("是否打印发票!", "提示", 36) == 6) {
    bool prepared = false;
    do {
      prepared = busiPublic.PrintDataGetSoInvoice(order.user.get_PHONE_ID(), order.cust, order.result, order.tickets,
                                                  "", order.soInfo.get_OP_ID(), cdsBusiInvoice);
    } while (!prepared && AskToPrepareAgain("发票", order.result, busiPublic.LastError()));
    if (!prepared) return false;
    if (!PrintTemplate(owner, runPath + "/print/publicBusiInvoice.rmf", cdsBusiInvoice, false)) {
      ShowGUIMessage("发票打印失败...!", "提示", 64);
    } else {
      MPublicDef::SSoInfo header = order.soInfo;
      header.set_SO_NBR(order.result.get_SO_NBR());
      CountPrintedInvoice(busiPublic, header, confirming);
    }
  }
  return allPrepared;
}
