#include "core/control/control_transport.h"

#include "core/connection/http_client.h"
#include "core/connection/soap_client.h"

Result<std::string> onvifCall(const OnvifTarget& target, std::string_view operation) {
    OnvifClient client;
    client.service_url = target.url;
    client.username = target.username;
    client.password = target.password;
    client.clock_offset_s = target.clock_offset_s;
    client.stop = target.stop;
    return soapBodyRequest(client, operation);
}

Result<JsonHttpReply> postJson(const std::string& url, std::string_view body, const std::atomic<bool>* stop) {
    HttpResponse r = httpPost(url, "application/json", body, stop);
    if (r.error) return *r.error;
    return JsonHttpReply{r.status, std::move(r.body)};
}
