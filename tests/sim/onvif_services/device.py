"""Device service of the simulated camera: clock, identity, services."""

import time

import onvif_common as oc

DEVICE_PATH = "/onvif/device_service"


def get_system_date_and_time(camera, req):
    t = time.gmtime(camera.now())
    utc = ("<tt:UTCDateTime><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second>"
           "</tt:Time><tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>"
           "</tt:UTCDateTime>" % (t.tm_hour, t.tm_min, t.tm_sec, t.tm_year, t.tm_mon, t.tm_mday))
    local = utc.replace("UTCDateTime", "LocalDateTime")
    return ("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
            "<tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
            "<tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>%s%s"
            "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>" % (utc, local))


def get_device_information(camera, req):
    s = camera.state
    return ("<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>"
            "<tds:FirmwareVersion>%s</tds:FirmwareVersion><tds:SerialNumber>%s</tds:SerialNumber>"
            "<tds:HardwareId>%s</tds:HardwareId></tds:GetDeviceInformationResponse>"
            % tuple(oc.xml_escape(s[k]) for k in ("manufacturer", "model", "firmware", "serial", "hardware")))


def make_services(sim):
    def get_services(camera, req):
        # The camera's own address, as a real camera reports it (the Host line
        # of a request may leave the port out).
        host = camera.address or req.headers.get("host", "127.0.0.1")
        items = "".join("<tds:Service><tds:Namespace>%s</tds:Namespace><tds:XAddr>http://%s%s</tds:XAddr>"
                        "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>"
                        % (ns, host, path) for ns, path in sim.services)
        return "<tds:GetServicesResponse>%s</tds:GetServicesResponse>" % items
    return get_services


def register(sim):
    sim.service(oc.NS["tds"], DEVICE_PATH)
    sim.operation("GetSystemDateAndTime", get_system_date_and_time, signed=False)
    sim.operation("GetDeviceInformation", get_device_information)
    sim.operation("GetServices", make_services(sim))
