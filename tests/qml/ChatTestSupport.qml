import QtQuick

// Records made by hand and look-ups on screen, shared by the conversation's screen tests. A
// record the sandbox refuses throws, which fails the test calling it.
QtObject {
    function messageJson(fields) {
        return Object.assign({ "id": 1, "chat_session_id": 900, "from": "costumer", "type": "text",
                               "message": "oi", "status": "4", "created_at": "2024-03-05T10:00:00" }, fields)
    }
    function message(fields) {
        const m = Sandbox.message(messageJson(fields))
        if (m === null)
            throw new Error("the sandbox refused the message record")
        return m
    }
    function sessionOf(messages, fields) {
        const s = Sandbox.session(Object.assign({
            "id": 900, "status": "active", "has_new_messages": false, "created_at": "2024-03-05T10:00:00.000000Z",
            "updated_at": "2024-03-05T10:00:00.000000Z", "costumer": { "id": 1, "name": "Cliente Teste", "token": "5511999990000", "profile_picture": "" },
            "messages": messages.map(messageJson), "tags": []
        }, fields || {}))
        if (s === null)
            throw new Error("the sandbox refused the session record")
        return s
    }


    function itemsUnder(parentItem, objectName) {
        const found = []
        const walk = function(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === objectName)
                    found.push(child)
                walk(child)
            }
        }
        walk(parentItem)
        return found
    }
    // The rows a list has made, top to bottom.
    function rows(list) {
        list.forceLayout()
        return itemsUnder(list.contentItem, "chatMessageItem").sort(function(a, b) { return a.y - b.y })
    }
    function separatorDays(list) {
        list.forceLayout()
        const days = []
        itemsUnder(list.contentItem, "chatGroupSeparator").sort(function(a, b) { return a.y - b.y })
            .forEach(function(s) { if (s.visible && days.indexOf(s.day) < 0) days.push(s.day) })
        return days
    }
    function rowOf(list, id) {
        const all = rows(list)
        for (let i = 0; i < all.length; ++i)
            if (all[i].message.id === id)
                return all[i]
        return null
    }
}
