#!/usr/bin/env python3
"""A stand-in for a live quote source on 127.0.0.1, for the office benchmarks: it answers every
symbol it is asked for as the source's own API does (Cboe's delayed quote files, Nasdaq's quote
API), or accepts every connection and never answers (a hanging source). Writes its port to
PORT_FILE, then serves until it is ended.

Usage: bench/standin_source.py cboe|nasdaq|hang PORT_FILE
"""
import json
import socket
import sys
import threading


def cboe(path, number):
    symbol = path.rsplit("/", 1)[-1].split(".json", 1)[0]
    return {"data": {"symbol": symbol, "current_price": 100 + number % 400 + 0.25,
                     "prev_day_close": 100 + number % 400, "price_change": 0.25,
                     "bid": 100 + number % 400 + 0.2, "ask": 100 + number % 400 + 0.3,
                     "volume": 1000 + number, "last_trade_time": "2026-12-15T14:20:00"}}


def nasdaq(path, number):
    symbol = path.split("/api/quote/", 1)[1].split("/", 1)[0]
    price = 100 + number % 400
    return {"data": {"symbol": symbol, "companyName": symbol + " Common Stock",
                     "marketStatus": "Open",
                     "primaryData": {"lastSalePrice": "$%d.25" % price, "netChange": "+0.25",
                                     "lastTradeTimestamp": "Dec 15, 2026 2:20 PM ET",
                                     "bidPrice": "$%d.20" % price, "askPrice": "$%d.30" % price,
                                     "volume": "1,000"},
                     "secondaryData": None},
            "message": None, "status": {"rCode": 200}}


def main():
    kind, port_file = sys.argv[1], sys.argv[2]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(256)
    with open(port_file, "w") as out:
        out.write(str(server.getsockname()[1]))
    held = []
    answers = [0]

    def answer(client):
        try:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = client.recv(65536)
                if not chunk:
                    return
                request += chunk
            path = request.split(b" ", 2)[1].decode()
            answers[0] += 1
            body = json.dumps((cboe if kind == "cboe" else nasdaq)(path, answers[0])).encode()
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
        except OSError:
            pass
        finally:
            client.close()

    while True:
        client, _ = server.accept()
        if kind == "hang":
            held.append(client)  # accepted, and never answered
        else:
            threading.Thread(target=answer, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
