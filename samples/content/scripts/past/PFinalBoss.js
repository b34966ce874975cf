// PFinalBoss, past period: the hall after the collapse of the boss's room.

function init() {
}
