#!/usr/bin/python3
"""A GStreamer rtpbin H.264 sender whose RTCP goes both ways, for the interop
tests: its SRs go to the RTP port (multiplexed), the receiver's reports come
back on a port of their own. After the stream it waits, at most LINGER_S,
for a report block that echoes one of rtpbin's SRs (its LSR set), then
prints, as one JSON object, the last report block rtpbin's session accepted
from the receiver.

    gst_rtcp_sender.py SAMPLE.mkv RTP_PORT RTCP_IN_PORT LINGER_S
"""
import json
import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402


def reporter_stats(rtpbin):
    """The report blocks rtpbin took from the receiver: the remote source
    that sent them holds the last one (have-rb, rb-*)."""
    session = rtpbin.emit("get-internal-session", 0)
    for source in session.get_property("sources"):
        stats = source.get_property("stats")
        if not stats.get_value("internal") and stats.get_value("have-rb"):
            keys = ("ssrc", "rtcp-from", "rb-ssrc", "rb-fractionlost", "rb-packetslost", "rb-exthighestseq",
                    "rb-jitter", "rb-lsr", "rb-dlsr", "rb-round-trip")
            return {k: stats.get_value(k) for k in keys}
    return {}


def main():
    sample, rtp_port, rtcp_in, linger = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    Gst.init(None)
    pipeline = Gst.parse_launch(
        f"rtpbin name=rb filesrc location={sample} ! matroskademux ! h264parse "
        f"! rtph264pay pt=98 config-interval=-1 ! rb.send_rtp_sink_0 "
        f"rb.send_rtp_src_0 ! udpsink name=media host=127.0.0.1 port={rtp_port} sync=true "
        f"rb.send_rtcp_src_0 ! udpsink host=127.0.0.1 port={rtp_port} sync=false async=false "
        f"udpsrc address=127.0.0.1 port={rtcp_in} ! rb.recv_rtcp_sink_0")
    rtpbin = pipeline.get_by_name("rb")
    loop = GLib.MainLoop()
    result = {}

    def finish_when_echoed(deadline):
        # rtpbin's first SR goes out at a random time within seconds, and
        # the receiver echoes it in its next report: wait for that report,
        # not for a time that a loaded machine may not keep.
        stats = reporter_stats(rtpbin)
        if stats.get("rb-lsr") or time.monotonic() >= deadline:
            result.update(stats)
            loop.quit()
            return False
        return True

    def after_last_packet():
        print("the last media packet is sent", file=sys.stderr, flush=True)
        GLib.timeout_add(100, finish_when_echoed, time.monotonic() + linger)
        return False

    # The stream has ended when EOS reaches the media sink. The pipeline's
    # own EOS waits for the RTCP branch as well, which has nothing to wait
    # for here; waiting for it, a run under load hung after the last packet.
    def on_media_event(_pad, info):
        if info.get_event().type == Gst.EventType.EOS:
            GLib.idle_add(after_last_packet)
        return Gst.PadProbeReturn.OK

    def on_message(_bus, message):
        if message.type == Gst.MessageType.ERROR:
            result["error"] = str(message.parse_error()[0])
            loop.quit()

    media_pad = pipeline.get_by_name("media").get_static_pad("sink")
    media_pad.add_probe(Gst.PadProbeType.EVENT_DOWNSTREAM, on_media_event)
    bus = pipeline.get_bus()
    bus.add_signal_watch()
    bus.connect("message", on_message)
    pipeline.set_state(Gst.State.PLAYING)
    loop.run()
    print(json.dumps(result), flush=True)
    print("stopping the pipeline", file=sys.stderr, flush=True)
    pipeline.set_state(Gst.State.NULL)
    return 1 if "error" in result else 0


if __name__ == "__main__":
    sys.exit(main())
