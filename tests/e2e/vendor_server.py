"""The vendor's web server as the update check sees it: answers every request
with an update and a download link, logs each request, closes the connection.

usage: vendor_server.py ADDRESS PORT REQUEST_LOG READY_FILE LINK
"""
import socket
import sys

address, port, request_log, ready_file, link = sys.argv[1:6]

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
        connection.sendall(reply)
    except OSError:
        pass
    connection.close()
