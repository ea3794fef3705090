#!/usr/bin/env bash
# A private RabbitMQ node with its MQTT plugin for the publisher's tests: on loopback, its
# files in FOLDER, its own ports (MQTT, AMQP, Erlang distribution and epmd), so that it
# clashes with no other node and needs no root. start returns at once (the caller waits for
# the MQTT port); stop ends the node and its epmd.
# Usage: rabbitmq_node.sh start FOLDER MQTT_PORT AMQP_PORT DIST_PORT EPMD_PORT
#        rabbitmq_node.sh stop FOLDER
set -euo pipefail
server=${TQR350_RABBITMQ_SERVER:-/usr/lib/rabbitmq/bin/rabbitmq-server}  # the node itself, no switch of user

case ${1:-} in
start)
    [[ $# -eq 6 ]] || { echo "usage: $0 start FOLDER MQTT_PORT AMQP_PORT DIST_PORT EPMD_PORT" >&2; exit 2; }
    folder=$2 mqtt=$3 amqp=$4 dist=$5 epmd=$6
    mkdir -p "$folder/home"
    cat > "$folder/rabbitmq.conf" <<CONF
listeners.tcp.default = 127.0.0.1:$amqp
mqtt.listeners.tcp.default = 127.0.0.1:$mqtt
mqtt.allow_anonymous = true
loopback_users = none
CONF
    echo '[rabbitmq_mqtt].' > "$folder/enabled_plugins"
    echo "$epmd" > "$folder/epmd_port"
    # setsid: the node's processes form a group of their own, which stop ends as a whole.
    env HOME="$folder/home" RABBITMQ_NODENAME="tqr350-$mqtt@localhost" RABBITMQ_NODE_IP_ADDRESS=127.0.0.1 \
        RABBITMQ_NODE_PORT="$amqp" RABBITMQ_DIST_PORT="$dist" ERL_EPMD_PORT="$epmd" ERL_EPMD_ADDRESS=127.0.0.1 \
        RABBITMQ_MNESIA_BASE="$folder/mnesia" RABBITMQ_LOG_BASE="$folder/log" RABBITMQ_PID_FILE="$folder/node.pid" \
        RABBITMQ_CONFIG_FILE="$folder/rabbitmq.conf" RABBITMQ_ADVANCED_CONFIG_FILE="$folder/advanced.config" \
        RABBITMQ_CONF_ENV_FILE="$folder/rabbitmq-env.conf" RABBITMQ_ENABLED_PLUGINS_FILE="$folder/enabled_plugins" \
        setsid "$server" > "$folder/server.log" 2>&1 < /dev/null &
    echo $! > "$folder/server.pid"
    ;;
stop)
    [[ $# -eq 2 ]] || { echo "usage: $0 stop FOLDER" >&2; exit 2; }
    folder=$2
    if [[ -s $folder/server.pid ]]; then
        group=$(cat "$folder/server.pid")
        kill -TERM -- "-$group" 2>/dev/null || true
        for _ in $(seq 1 300); do
            kill -0 -- "-$group" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$group" 2>/dev/null || true
        rm -f "$folder/server.pid"
    fi
    # epmd leaves the group at its start (a daemon); it is this node's alone, on its own port.
    if [[ -s $folder/epmd_port ]]; then
        ERL_EPMD_PORT=$(cat "$folder/epmd_port") epmd -kill > /dev/null 2>&1 || true
    fi
    ;;
*)
    echo "usage: $0 start|stop FOLDER ..." >&2
    exit 2
    ;;
esac
