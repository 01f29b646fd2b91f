#pragma once
#include <QString>
#include <initializer_list>

// The backend routes as format texts: "%s" and "%d" are filled in order.
namespace Routes {
inline constexpr char ViewIssuer[] = "/system/1000/%s/viewissuer";
inline constexpr char ViewDFeProduct[] = "/system/1001/%s/viewdfeproduct/%s";
inline constexpr char ViewPreSaleItens[] = "/system/1001/%s/viewpresaleitens/%d";
inline constexpr char CreditCardFlag[] = "/system/1003/%s/creditcardflag/enable/S";
inline constexpr char CreditCardIssuer[] = "/system/1003/%s/creditcardissuer/enable/S";
inline constexpr char Salers[] = "/system/1004/%s/salers/storySaler/equals/S";
inline constexpr char CustomerNFCe[] = "/system/1004/%s/customernfce/cpfcnpj/equals/%s";
inline constexpr char Customer[] = "/system/1004/%s/customer/cpfcnpj/equals/%s";
inline constexpr char City[] = "/system/1004/%s/city/uf/equals/%s";
inline constexpr char DFeConfig[] = "/system/1004/suporte/dfeconfig/cnpj/equals/%s";
inline constexpr char ViewPreSale[] = "/system/1005/%s/viewpresale/date/between/%s/%s";
inline constexpr char ViewNFCe[] = "/system/1005/%s/viewnfce/date/between/%s/%s";
inline constexpr char PostNFCe[] = "/system/1007/%s/nfce";
inline constexpr char PostModel[] = "/system/1007/%s/%s";
inline constexpr char PatchModel[] = "/system/1008/%s/%s/%s";

// The fixed tenant of the number-counter routes.
inline constexpr char SupportTenant[] = "suporte";
}  // namespace Routes

// One argument of a route: text for "%s", a number for "%d".
class RouteArg {
public:
    RouteArg(const QString& text) : text_(text), isNumber_(false) {}
    RouteArg(const char* text) : text_(QString::fromUtf8(text)), isNumber_(false) {}
    RouteArg(int number) : text_(QString::number(number)), isNumber_(true) {}
    const QString& text() const { return text_; }
    bool isNumber() const { return isNumber_; }

private:
    QString text_;
    bool isNumber_;
};

// Fills a route. Text arguments are percent-encoded (all but letters, digits and "-._~"), so
// that a typed code cannot reach another route; a "%d" also takes a text holding a number.
// Raises Exception when the arguments do not fit the format.
QString FormatRoute(const char* format, std::initializer_list<RouteArg> args);
