#pragma once

#include <QByteArray>

namespace trevalo::testing {

// Answers the host's "listening" like the service's player: ready, then
// buffering and playing when asked to start by itself. Every command it gets
// is reported to the server it came from; "?error=<n>" makes it fail instead.
inline const QByteArray kFakePlayer = R"(<!DOCTYPE html>
<html><body style="margin:0;background:#1b4f8a">
<script>
var params = new URLSearchParams(location.search);
var host = null, hostOrigin = null;
function post(message) { host.postMessage(JSON.stringify(message), hostOrigin); }
window.addEventListener('message', function (e) {
  var data = JSON.parse(e.data);
  if (data.event === 'listening' && !host) {
    host = e.source;
    hostOrigin = e.origin;
    if (params.get('error')) { post({event: 'onError', info: Number(params.get('error'))}); return; }
    post({event: 'initialDelivery', info: {playerState: -1}});
    post({event: 'onReady', id: 1, channel: 'widget'});
    if (params.get('autoplay') === '1') {
      post({event: 'onStateChange', info: 3});
      post({event: 'infoDelivery', info: {playerState: 1, currentTime: Number(params.get('start'))}});
    }
  } else if (data.event === 'command') {
    fetch('/command?func=' + data.func);
  }
});
</script></body></html>)";

} // namespace trevalo::testing
