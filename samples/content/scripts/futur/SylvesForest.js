// SylvesForest, futur period: the wood has grown over and its creatures sleep; the dragon still
// moves under Deza's push and the mushrooms still bounce under Vadid's, but nothing watches the
// hero any more. The way south leads back to the Foreland. The level marks the first visit.

function init() {
	setFlag("visited");
}
