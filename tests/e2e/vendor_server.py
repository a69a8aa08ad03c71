"""The vendor's web server as the update check sees it: answers every request
with an update and a download link, logs each request, closes the connection.
With MODE trickle it sends that answer one byte every 2 seconds, as a server
(or anything on the way) that is alive but hopelessly slow.

usage: vendor_server.py ADDRESS PORT REQUEST_LOG READY_FILE LINK [answer|trickle]
"""
import socket
import sys
import time

address, port, request_log, ready_file, link = sys.argv[1:6]
mode = sys.argv[6] if len(sys.argv) > 6 else "answer"

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((address, int(port)))
listener.listen(4)
open(ready_file, "w").close()

reply = ("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
         "<update><new>true</new><link>" + link + "</link></update>\n").encode()

while True:
    connection, _ = listener.accept()
    connection.settimeout(10)
    request = b""
    try:
        while b"\r\n\r\n" not in request:
            chunk = connection.recv(4096)
            if not chunk:
                break
            request += chunk
        with open(request_log, "ab") as log:
            log.write(request)
        if mode == "trickle":
            # Until the client gives up: its close makes a send fail.
            for i in range(len(reply)):
                connection.sendall(reply[i:i + 1])
                time.sleep(2)
        else:
            connection.sendall(reply)
    except OSError:
        pass
    connection.close()
